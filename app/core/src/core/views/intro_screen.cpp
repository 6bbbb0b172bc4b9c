/*
 * Shows three introduction slides and, over them, a dialog that asks for consent. IntroScreen
 * builds the slider and opens ProtocolDialog 100 ms later; finishing the slides replaces the
 * screen with the home page. In the dialog a tap on the consent row flips _ticked, refresh brings
 * the widgets in line with it, and acknowledge does nothing until it is set. Acknowledging stores
 * the intro flag as false, schedules the SDK's start and pops the dialog.
 */
#include "core/views/intro_screen.h"

#include "core/services/app_config.h"
#include "core/services/app_paths.h"
#include "core/services/clock.h"
#include "core/services/futures.h"
#include "core/services/preferences.h"
#include "core/services/zevo_sdk.h"
#include "core/views/asset_icons.h"
#include "core/views/follow_drags.h"
#include "core/views/intro_slider.h"
#include "core/views/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo {

namespace {

const QString introFlagKey = QStringLiteral("isShowIntroPageKey");

// A widget that runs an action when a press is released over it.
template<class Base>
class Tappable : public Base {
public:
  Tappable(std::function<void()> tapped, QWidget* parent) : Base(parent), _tapped(std::move(tapped)) {
    // this-> is needed because the base class depends on the template parameter.
    this->setCursor(Qt::PointingHandCursor);
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt sends the release to the widget that got the press, even when the pointer has left it, so
    // the test of the rectangle lets a user cancel a press by sliding away.
    if (event->button() == Qt::LeftButton && this->rect().contains(event->position().toPoint())) _tapped();
  }

private:
  std::function<void()> _tapped;
};

QString tickBoxAsset(bool ticked) {
  return ticked ? QStringLiteral("assets/images/checkbox_selected.png") : QStringLiteral("assets/images/checkbox.png");
}

}  // namespace

IntroScreen::IntroScreen(QWidget* parent) : QWidget(parent) {
  std::vector<Slide> slides = {{QStringLiteral("assets/images/intro_1.png"), 0.0, {}, {}, {}},
                               {QStringLiteral("assets/images/intro_2.png"), 0.0, {}, {}, {}},
                               {QStringLiteral("assets/images/intro_3.png"), 0.0, {}, {}, [this] { onDonePress(); }}};
  // The slider's own action and the one on the third slide both lead to onDonePress.
  _slider = new IntroSlider(std::move(slides), QStringLiteral("立即体验"), [this] { onDonePress(); }, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_slider);
  // The dialog needs the Navigator around this screen and the width of its window, and the screen
  // may not be placed in them while it is being constructed.
  Clock::instance().singleShot(std::chrono::milliseconds(100), this, [this] { openProtocolDialog(); });
}

void IntroScreen::onDonePress() {
  if (Navigator* navigator = Navigator::of(this)) navigator->pushReplacementNamed(QStringLiteral("home"));
}

void IntroScreen::openProtocolDialog() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  auto* dialog = new ProtocolDialog;
  // A window 360 wide gives 270; one narrower than 290 gets the least width, 200.
  dialog->setFixedSize(qMax(200, window()->width() - 90), 350);
  navigator->showDialog(dialog, false);
  // The answer is a fixed false; the dialog's own way out is acknowledge().
  navigator->setWillPop(dialog, [] { return false; });
}

ProtocolDialog::ProtocolDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("protocolDialog"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#protocolDialog { background: white; border-radius: 10px; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 18, 0, 12);
  auto* title = new QLabel(QStringLiteral("免责协议"), this);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
  layout->addWidget(title);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* text = new QLabel(disclaimerText());
  text->setWordWrap(true);
  text->setContentsMargins(20, 0, 15, 0);
  scroll->setWidget(text);
  // The label takes the width of the scroll area, so the text wraps to it and is scrolled
  // downwards only.
  scroll->setWidgetResizable(true);
  followDrags(scroll);
  layout->addWidget(scroll, 1);
  // The whole row is the target for a tap, not just the 12-pixel box.
  _consent = new Tappable<QWidget>([this] { toggleConsent(); }, this);
  auto* consentRow = new QHBoxLayout(_consent);
  consentRow->setContentsMargins(0, 0, 0, 0);
  consentRow->setSpacing(0);
  _tickBox = new QLabel(_consent);
  _tickBox->setFixedSize(12, 12);
  consentRow->addWidget(_tickBox);
  auto* consentText = new QLabel(QStringLiteral(" 本人确认遵守以上协议，愿为结果负责"), _consent);
  consentText->setStyleSheet(QStringLiteral("font-size: 12px; color: grey;"));
  consentRow->addWidget(consentText);
  layout->addWidget(_consent, 0, Qt::AlignHCenter);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setStyleSheet(QStringLiteral("color: #E5E5E5;"));
  layout->addWidget(divider);
  _action = new Tappable<QLabel>([this] { acknowledge(); }, this);
  _action->setText(QStringLiteral("我已知晓"));
  _action->setAlignment(Qt::AlignCenter);
  layout->addWidget(_action);
  // refresh writes to _tickBox and _action, so it comes after both are made; it gives them their
  // unticked look.
  refresh();
}

// Sets the look from _ticked and must follow each change of it. The grey text only looks disabled:
// it still takes taps, which acknowledge turns away.
void ProtocolDialog::refresh() {
  _tickBox->setPixmap(AssetIcons::pixmap(tickBoxAsset(_ticked), _tickBox->size()));
  _action->setStyleSheet(_ticked ? QStringLiteral("font-size: 17px; color: #1677FF;")
                                 : QStringLiteral("font-size: 17px; color: rgba(128,128,128,128);"));
}

QPixmap ProtocolDialog::tickBoxImage() const { return _tickBox->pixmap(); }

void ProtocolDialog::toggleConsent() {
  _ticked = !_ticked;
  refresh();
}

void ProtocolDialog::acknowledge() {
  if (!_ticked) return;
  // The stored flag lasts beyond this run, while the AppConfig one changes the value in the
  // running program.
  Preferences::instance().setBool(introFlagKey, false);
  AppConfig::isShowIntroPage = false;
  // The lambda captures nothing, so it does not matter whether the dialog is gone when it runs.
  // The directory is made before init is given its path.
  nextTurn().then([] {
    const QString cache = AppPaths::cacheDir();
    AppPaths::makePrivateDir(cache);
    ZevoSdk::instance().init(AppConfig::appId(), LogConfig{}, AppConfig::imei(), cache);
  });
  if (Navigator* navigator = Navigator::of(this)) navigator->pop();
}

QString ProtocolDialog::disclaimerText() {
  // Adjacent literals join into one string, so a clause may be split over several of them. Only
  // "\n" starts a new paragraph: a clause added at the end needs one after the text before it.
  return QStringLiteral(
      "一、本产品是面向学校的教学产品，依托智能摄像机与视频云服务，帮助学校有序开展教学，使不在教室的学生能够远程参与课堂，"
      "也使教室中的教师能够为缺席的学生提供服务；本软件仅为该产品提供服务。\n"
      "二、您在本产品中观看的直播课与回放课由您所在的机构授权提供，其内容的合法性由该机构负责。\n"
      "三、您自行承担使用本产品的全部风险与后果，服务运营方不承担任何责任；如您违反法律法规或本产品许可协议，"
      "运营方有权不经通知中断或限制服务、冻结或删除账号、终止服务并追究责任，由此造成的损失由您赔偿。\n"
      "四、本产品的硬件与软件均为教学工具，禁止录制屏幕及分享至其他平台；您应遵守法律法规、所在机构的规定与公序良俗，"
      "尊重他人的合法权益，并对自身的违规行为独立承担责任。\n"
      "五、在法律允许的范围内，本产品不作任何形式的保证，包括但不限于适用性、稳定性、无病毒、无缺陷、权属及不侵权，"
      "亦不承诺服务不中断、及时、安全或无差错。\n"
      "六、在法律允许的范围内，对因使用本产品而产生的任何附带的、间接的或特殊的损失，运营方不承担责任。\n"
      "七、互联网服务存在不可抗力、病毒、网络攻击、网络不稳定、所处位置、设备关闭、内容过滤、网络及计算机故障、"
      "安全措施等风险，相关风险由您承担；对未能接收或错误接收视频数据，运营方不承担责任；付费云录制服务可按中断时长予以补偿，"
      "但不承担由此引起的间接损失。\n"
      "八、计划内或计划外的维护可能导致服务中断，运营方将在商业上合理的范围内尽量缩短中断时间。\n"
      "九、出现下列情形之一时，运营方可不经通知中断或终止服务：（1）对软硬件进行检修、施工或升级；（2）服务器损坏；"
      "（3）设备或电信线路突发故障；（4）网络服务提供商发生故障；（5）涉及国家安全或人身安全的紧急情况；"
      "（6）不可抗力及其他第三方原因。\n"
      "十、在中国大陆销售的产品为大陆版本，仅限在中国大陆使用。\n"
      "十一、除上述情形外，运营方可在其网站提前三十日（法律要求更长的，从其规定）公告后中断或终止部分或全部服务，"
      "您放弃因此提出的任何主张。\n"
      "十二、因本声明产生的争议由双方协商解决；协商不成的，由被告住所地有管辖权的人民法院管辖。\n"
      "十三、本声明是产品许可协议的补充，与许可协议具有同等法律效力。\n"
      "十四、关于实时推送消息：消息的送达可能受到手机操作系统及推送通道（例如聊天服务通道的消息数量限制）的影响，"
      "这不属于产品质量问题，制造商不承担责任，但会努力降低其影响。");
}

}  // namespace kelvo
