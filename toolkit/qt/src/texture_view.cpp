// Copies texture frames into an image and paints it with the chosen fit.
#include "toolkit_qt/texture_view.h"

#include <QPainter>
#include <cstring>

namespace toolkit::app {
namespace {

// Larger frames are not video; they are dropped instead of overflowing int sizes.
constexpr size_t kMaxSide = 16384;

}  // namespace

TextureView::TextureView(TextureStore& textures, int64_t textureId, QWidget* parent)
    : QWidget(parent), textures_(textures) {
  // Goes through the setter so that the first id is subscribed and pulled in the same way as a
  // later one.
  setTextureId(textureId);
}

// Drops the old picture first, so a frame of the previous texture is not shown under the new id.
// The pull at the end fetches a frame the texture may already have, without waiting for its next
// report.
void TextureView::setTextureId(int64_t textureId) {
  textureId_ = textureId;
  frame_ = QImage();
  subscription_ = textures_.SubscribeFrameAvailable(textureId, [this] { pullFrame(); });
  pullFrame();
}

void TextureView::setFit(TextureFit fit) {
  fit_ = fit;
  update();
}

void TextureView::pullFrame() {
  textures_.CopyFrame(textureId_, static_cast<size_t>(width()), static_cast<size_t>(height()),
                      [this](const PixelBuffer& pixels) {
                        // Returning here keeps the previous frame on screen.
                        if (pixels.width > kMaxSide || pixels.height > kMaxSide) return;
                        const int frameWidth = static_cast<int>(pixels.width);
                        const int frameHeight = static_cast<int>(pixels.height);
                        // The image is reallocated only when the frame size changes; a steady
                        // stream reuses the same memory.
                        if (frame_.width() != frameWidth || frame_.height() != frameHeight) {
                          frame_ = QImage(frameWidth, frameHeight, QImage::Format_RGBA8888);
                          if (frame_.isNull()) return;  // a size QImage cannot hold
                        }
                        const size_t rowBytes = pixels.width * 4;
                        // Source rows are packed at four bytes a pixel, so a 1920 pixel row is
                        // 7680 bytes. scanLine() detaches the image when a caller still holds a
                        // copy from frame(), which leaves that copy unchanged.
                        for (int y = 0; y < frameHeight; ++y) {
                          std::memcpy(frame_.scanLine(y), pixels.buffer + static_cast<size_t>(y) * rowBytes,
                                      rowBytes);
                        }
                      });
  update();
}

void TextureView::paintEvent(QPaintEvent*) {
  if (frame_.isNull()) return;
  QSizeF size = frame_.size();
  if (fit_ == TextureFit::fill) {
    size = QSizeF(this->size());
  } else {
    // For a 1920x1080 frame in an 800x800 widget, contain gives 800x450 and cover gives about
    // 1422x800.
    size.scale(QSizeF(this->size()), fit_ == TextureFit::contain ? Qt::KeepAspectRatio
                                                                 : Qt::KeepAspectRatioByExpanding);
  }
  QRectF target(QPointF(), size);
  // Centring splits the spare or excess space evenly: in that example contain leaves 175 pixels
  // above and below, while cover starts about 311 pixels left of the widget and is cropped there.
  target.moveCenter(QRectF(rect()).center());
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipRect(rect());
  painter.drawImage(target, frame_);
}

}  // namespace toolkit::app
