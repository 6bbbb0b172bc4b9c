/*
 * Stacks the image and the text between two equal stretches, which keeps the pair in the middle at
 * any height.
 */
#include "course_select/common/empty_view.h"

#include "core/views/asset_icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvo::course_select {

EmptyView::EmptyView(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("emptyView"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  auto* image = new QLabel(this);
  image->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/course_empty.png"), QSize(120, 120)));
  image->setAlignment(Qt::AlignCenter);
  layout->addWidget(image);
  _text = new QLabel(text, this);
  _text->setAlignment(Qt::AlignCenter);
  _text->setStyleSheet(QStringLiteral("color: #999999; font-size: 14px;"));
  layout->addWidget(_text);
  layout->addStretch(1);
}

// Read back from the label, which holds the only copy of the text, so the two cannot differ.
QString EmptyView::text() const { return _text->text(); }

}  // namespace kelvo::course_select
