// A widget that shows a texture by id, scaled with a chosen fit.
//
//   auto* view = new toolkit::app::TextureView(host.textures(), textureId, parent);
//   view->setFit(toolkit::app::TextureFit::cover);
//   view->setTextureId(otherId);
//
// It pulls the frame on the main thread when the texture reports one, and draws
// nothing for an id that is not registered or before the first frame.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "toolkit/texture_store.h"

namespace toolkit::app {

enum class TextureFit {
  contain,  // whole frame visible, aspect kept, centred
  cover,    // widget filled, aspect kept, overflow cropped
  fill,     // stretched to the widget
};

class TextureView : public QWidget {
  Q_OBJECT

 public:
  // The store must outlive the view.
  explicit TextureView(TextureStore& textures, int64_t textureId = 0, QWidget* parent = nullptr);

  int64_t textureId() const { return textureId_; }
  void setTextureId(int64_t textureId);
  TextureFit fit() const { return fit_; }
  void setFit(TextureFit fit);
  // The last frame copied; null before the first one.
  const QImage& frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void pullFrame();

  TextureStore& textures_;
  int64_t textureId_ = 0;
  TextureFit fit_ = TextureFit::contain;
  QImage frame_;
  TextureStore::Subscription subscription_;
};

}  // namespace toolkit::app
