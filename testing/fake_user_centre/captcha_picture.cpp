/*
 * Turns a string of digits into a PNG by filling rectangles in a fixed-size image, a table of bit
 * masks choosing which bars of each figure are drawn.
 */
#include "captcha_picture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace kelvo::testing {

namespace {

// Segments a to g of each digit, as bits 0 to 6.
constexpr unsigned char segmentsOf[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void drawDigit(QPainter& painter, int digit, int left, int top) {
  constexpr int w = 20;
  constexpr int h = 34;
  constexpr int t = 4;
  const QRect segments[7] = {
      {left, top, w, t},                      // a
      {left + w - t, top, t, h / 2},          // b
      {left + w - t, top + h / 2, t, h / 2},  // c
      {left, top + h - t, w, t},              // d
      {left, top + h / 2, t, h / 2},          // e
      {left, top, t, h / 2},                  // f
      {left, top + (h - t) / 2, w, t},        // g
  };
  // Bit s of the mask switches on segments[s], so both tables must keep one order: digit 1 has
  // mask 0x06, bits 1 and 2, and gets only b and c.
  for (int s = 0; s < 7; ++s) {
    if (segmentsOf[digit] & (1 << s)) painter.fillRect(segments[s], QColor(0x1F, 0x3A, 0x8A));
  }
}

}  // namespace

QByteArray captchaPicture(const QString& digits) {
  QImage image(158, 92, QImage::Format_RGB32);
  image.fill(QColor(0xF4, 0xF1, 0xE6));
  QPainter painter(&image);
  // Four digits start at 14, 50, 86 and 122; the last ends at 142 of 158.
  for (int i = 0; i < digits.size(); ++i) drawDigit(painter, digits[i].digitValue(), 14 + i * 36, 29);
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace kelvo::testing
