/*
 * Shows the texture of a video controller in a child view that fills the widget. A signal from the
 * controller leads to a rebuild only when the texture id differs from the shown one; the fit is
 * kept here, so a new view gets it too.
 */
#include "player_client/views/zevo_player.h"

#include "player_client/platform/zevo_player_platform.h"

namespace kelvo::player_client {

ZevoPlayer::ZevoPlayer(std::shared_ptr<ZevoVideoController> controller, QWidget* parent) : QWidget(parent) {
  // Clicks pass through to whatever lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setController(std::move(controller));
}

ZevoPlayer::~ZevoPlayer() { unfollow(); }

void ZevoPlayer::setController(std::shared_ptr<ZevoVideoController> controller) {
  if (controller == _controller && _controller) return;
  unfollow();
  _controller = std::move(controller);
  follow();
  rebuild();
}

void ZevoPlayer::setFit(toolkit::app::TextureFit fit) {
  _fit = fit;
  if (_view) _view->setFit(fit);
}

void ZevoPlayer::follow() {
  if (!_controller) return;
  _shown = _controller->textureId();
  _listener = connect(_controller.get(), &ZevoVideoController::valueChanged, this, &ZevoPlayer::controllerChanged);
}

void ZevoPlayer::unfollow() {
  disconnect(_listener);
  _listener = {};
}

void ZevoPlayer::controllerChanged() {
  if (!_controller || _controller->textureId() == _shown) return;
  _shown = _controller->textureId();
  rebuild();
}

void ZevoPlayer::rebuild() {
  // The QPointer turns null on the delete, so without a texture the function leaves no view
  // behind.
  delete _view;
  if (!_shown) return;
  _view = ZevoPlayerPlatform::instance().buildView(*_shown, this);
  _view->setFit(_fit);
  _view->setGeometry(rect());
  _view->show();
}

void ZevoPlayer::resizeEvent(QResizeEvent*) {
  if (_view) _view->setGeometry(rect());
}

}  // namespace kelvo::player_client
