/*
 * Builds sample lessons, judges and saves grabbed images, and drains the event loop for the page
 * tests. The functions share no state.
 */
#include "lesson_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

namespace kelvo::testing {

ScheduleModel lessonWithDevices(int devices) {
  ScheduleModel lesson;
  lesson.id = QStringLiteral("702");
  lesson.name = QStringLiteral("第二课");
  lesson.course_id = QStringLiteral("301");
  lesson.teacher_name = QStringLiteral("王老师");
  lesson.time_interval = QStringLiteral("09:00--09:45");
  lesson.course_session_status = 7;
  std::vector<std::optional<DeviceSnModel>> list;
  for (int i = 0; i < devices; ++i) {
    DeviceSnModel device;
    device.type = QStringLiteral("1");
    // Device 0 becomes "SN-A" and device 2 "SN-C".
    device.url = QStringLiteral("SN-") + QChar('A' + i);
    device.display_name = QStringLiteral("教室") + QChar('A' + i);
    list.push_back(device);
  }
  lesson.device_sn = list;
  return lesson;
}

bool showsPicture(const QImage& image) {
  if (image.isNull()) return false;
  QSet<QRgb> colours;
  bool lit = false;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) {
      const QRgb pixel = image.pixel(x, y);
      // The mask drops alpha and the low four bits of each channel, so near shades count once:
      // 0x123456 and 0x1F3A5C both become 0x103050.
      colours.insert(pixel & 0xF0F0F0);
      lit = lit || qGray(pixel) > 60;
    }
  }
  // One bright sample is not enough: a plain white image is lit but has a single colour.
  return lit && colours.size() > 40;
}

void saveScreenshot(const QImage& image, const std::string& name) {
  const QString folder = qEnvironmentVariable("KELVO_TEST_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  image.save(folder + QLatin1Char('/') + QString::fromStdString(name));
}

void settleEvents() {
  for (int i = 0; i < 50; ++i) {
    // processEvents() alone leaves deferred deletes pending, so they are sent explicitly. The
    // rounds repeat because one handler may post further events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace kelvo::testing
