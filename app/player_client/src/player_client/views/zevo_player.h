// The view of one controller's texture: empty while there is no player, the
// texture once the controller has one. It follows nothing but the texture id.
#pragma once

#include "player_client/controllers/zevo_video_controller.h"
#include "toolkit_qt/texture_view.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace kelvo::player_client {

class ZevoPlayer : public QWidget {
  Q_OBJECT
public:
  explicit ZevoPlayer(std::shared_ptr<ZevoVideoController> controller, QWidget* parent = nullptr);
  ~ZevoPlayer() override;

  // Follows another controller from now on.
  void setController(std::shared_ptr<ZevoVideoController> controller);
  std::optional<int64_t> shownTextureId() const { return _shown; }
  // The texture's view; null while no texture is shown.
  toolkit::app::TextureView* textureView() const { return _view; }
  void setFit(toolkit::app::TextureFit fit);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void follow();
  void unfollow();
  void controllerChanged();
  void rebuild();

  std::shared_ptr<ZevoVideoController> _controller;
  QMetaObject::Connection _listener;
  std::optional<int64_t> _shown;
  toolkit::app::TextureFit _fit = toolkit::app::TextureFit::contain;
  QPointer<toolkit::app::TextureView> _view;
};

}  // namespace kelvo::player_client
