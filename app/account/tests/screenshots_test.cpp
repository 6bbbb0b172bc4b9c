// Offscreen pictures of the sign-in form, its captcha row and the teacher
// selection, saved as PNG beside the test programs and probed pixel by pixel.
#include "account/login/login_manager.h"
#include "account/signin/layout/login_page.h"
#include "account/signin/login_desktop_page.h"
#include "account/signin/login_page.h"
#include "account/signin/select_teacher_page.h"
#include "user_centre_fixture.h"
#include "account/views/mouse_region_container.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;

namespace {

class ScreenshotTest : public UserCentreTest {
protected:
  // Pending events run first, so layout and paint work posted by the test shows in the picture.
  // RGB32 makes each pixel opaque, which lets pixel() be compared with qRgb() by plain equality. A
  // failed save is recorded, but the picture is still returned for probing.
  QImage grab(const QString& name) {
    QCoreApplication::processEvents();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    return picture;
  }
  // Turns a point inside a widget into picture coordinates; the widget must be a descendant of the
  // window for mapTo() to work.
  QPoint in(const QWidget* widget, QPoint at) const { return widget->mapTo(window.get(), at); }
  // Valid only after openWindow() and while the sign-in page is on top: for another page
  // qobject_cast gives null, which is then dereferenced.
  LoginDesktopPage& form() {
    return *qobject_cast<account::LoginPage*>(root->navigator()->topPage())->layoutPage()->form();
  }
};

// Strong blues pass, whites and greys do not: 0x1677FF has blue 255 against red 22 + 80, while
// white has 255 against 335.
bool bluish(QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 80 && qBlue(pixel) > 180; }

}  // namespace

TEST_F(ScreenshotTest, SignInForm) {
  openWindow();
  const QImage picture = grab(QStringLiteral("sign_in_form"));
  ASSERT_EQ(picture.size(), QSize(1280, 800));
  EXPECT_TRUE(bluish(picture.pixel(20, 780)));  // the background
  const LoginDesktopPage& box = form();
  EXPECT_EQ(box.height(), LoginDesktopPage::boxHeight);
  EXPECT_GT(box.mapTo(window.get(), QPoint(0, 0)).x(), 640);  // at the right
  EXPECT_EQ(picture.pixel(in(&box, QPoint(20, box.height() / 2))), qRgb(255, 255, 255));
  EXPECT_EQ(picture.pixel(in(box.loginButton(), QPoint(6, 6))), qRgb(0x16, 0x77, 0xFF));
  const int top = in(&box, QPoint(0, 0)).y();
  // 400 is half the window height and 35 the shift for the logo, so the middle of the box may lie
  // from 395 to 475.
  EXPECT_NEAR(top + box.height() / 2, 400 + 35, 40);  // centred below the logo
}

TEST_F(ScreenshotTest, CaptchaRow) {
  centre->demandCaptcha();
  openWindow();
  form().phoneField()->setText(QStringLiteral("13800000000"));
  form().passwordField()->setText(QStringLiteral("kelvo-demo"));
  QTest::mouseClick(form().loginButton(), Qt::LeftButton);
  // The answer to the click comes later, through the event loop, and the probes below need the
  // row, so the test stops here if it does not appear.
  ASSERT_TRUE(spinUntil([&] { return form().captchaRowShown(); }));
  const QImage picture = grab(QStringLiteral("sign_in_captcha_row"));
  EXPECT_EQ(form().height(), LoginDesktopPage::boxHeightWithCaptcha);
  // The fake's picture: a cream background with dark blue figures.
  const QWidget* image = reinterpret_cast<const QWidget*>(form().captchaImage());
  const QRgb corner = picture.pixel(in(image, QPoint(5, 5)));
  EXPECT_NEAR(qRed(corner), 0xF4, 8);
  EXPECT_NEAR(qGreen(corner), 0xF1, 8);
  EXPECT_NEAR(qBlue(corner), 0xE6, 8);
  int dark = 0;
  for (int x = 0; x < image->width(); ++x) dark += qRed(picture.pixel(in(image, QPoint(x, image->height() / 2)))) < 100;
  EXPECT_GT(dark, 4);
  EXPECT_EQ(picture.pixel(in(form().loginButton(), QPoint(6, 6))), qRgb(0x16, 0x77, 0xFF));
}

TEST_F(ScreenshotTest, TeacherSelection) {
  openWindow();
  UserInfo info;
  info.userTarn = account();
  info.userEdus = UserList::fromJson(fakeBackendData("/User/getUserList")).teacherList;
  auto* page = new SelectTeacherPage(std::nullopt, info, {});
  root->navigator()->setRoot(page);
  QImage picture = grab(QStringLiteral("teacher_selection"));
  ASSERT_EQ(page->cards().size(), 2u);
  const MouseRegionContainer* first = page->cards().at(0);
  const MouseRegionContainer* second = page->cards().at(1);
  EXPECT_EQ(first->y(), second->y());  // one row
  // In a centred row both margins are equal, so the left edge of the first card plus the right
  // edge of the second, 220 further in, gives the window width: for example 410 + 870.
  EXPECT_NEAR(in(first, QPoint(0, 0)).x() + in(second, QPoint(220, 0)).x(), 1280, 4);  // centred
  EXPECT_EQ(picture.pixel(in(first, QPoint(8, 8))), qRgb(255, 255, 255));
  const QRgb background = picture.pixel(10, 10);
  EXPECT_TRUE(qBlue(background) > 240 && qRed(background) > 220 && qRed(background) < 245);
  // The avatar: a filled circle in one of the default colours, above its initial.
  const QRgb avatar = picture.pixel(in(first, QPoint(110, 10 + 36 + 35 - 28)));
  EXPECT_TRUE(avatar == qRgb(0x35, 0xC2, 0x8F) || avatar == qRgb(0x4F, 0x9D, 0xF7));

  // The event is sent by hand, so the test does not depend on a real pointer. sendEvent() delivers
  // it at once and does not take ownership, so a stack object will do.
  QEnterEvent enter(QPointF(8, 8), QPointF(8, 8), QPointF(8, 8));
  QApplication::sendEvent(page->cards().at(0), &enter);
  picture = grab(QStringLiteral("teacher_selection_hover"));
  EXPECT_EQ(picture.pixel(in(first, QPoint(8, 8))), cardBackground(QStringLiteral("bg_teacher_hover.png")).rgb());
  // Only the first card got the event, so a hover state shared between the cards would fail here.
  EXPECT_EQ(picture.pixel(in(second, QPoint(8, 8))), qRgb(255, 255, 255));
}
