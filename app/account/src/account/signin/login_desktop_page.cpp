/*
 * Builds the sign-in form and runs one sign-in attempt at a time through LoginManager. Input goes
 * from the fields to LoginManager::login, which answers through an error callback, a success
 * callback and a future. The captcha picture lives in LoginManager, and the form follows its
 * change signal to show or hide the row and adjust its height. LoadingBarrier is shared with the
 * rest of the application: the form is disabled while it is shown, and responsibility for taking
 * it down passes to the owner once the account values are handed over.
 */
#include "account/signin/login_desktop_page.h"

#include "core/log/log.h"
#include "account/login/loading_barrier.h"
#include "account/login/login_manager.h"
#include "account/login/user_centre_settings.h"
#include "core/services/preferences.h"
#include "core/services/link_opener.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::account {

namespace {

const QString tag = QStringLiteral("LoginDesktopPage");

QLineEdit* field(const QString& hint, int width, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setPlaceholderText(hint);
  edit->setFixedSize(width, 44);
  edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #DCDFE6; border-radius: 4px; padding: 0 12px; "
                                     "font-size: 14px; color: #333333; background: white; }"
                                     "QLineEdit:focus { border-color: #1677FF; }"));
  return edit;
}

// Shows a password as "•". The style sheet's password character is lost when
// the field takes the focus, so the field's own style answers for it.
class BulletPasswordStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // 0x2022 is the code point of the bullet; other hints go on to the underlying style.
    if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QPushButton* textButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #1677FF; font-size: 13px; }"));
  return button;
}

}  // namespace

CaptchaImageButton::CaptchaImageButton(QWidget* parent) : QWidget(parent) {
  setFixedSize(79, 46);
  setCursor(Qt::PointingHandCursor);
}

void CaptchaImageButton::setImage(const QByteArray& bytes) {
  QPixmap picture;
  // Empty bytes mean there is no captcha and are not worth a log entry. Undecodable bytes leave
  // the pixmap null, so in both cases the previous picture is dropped instead of lingering.
  if (!bytes.isEmpty() && !picture.loadFromData(bytes)) logW(tag, QStringLiteral("the captcha image cannot be decoded"));
  _picture = picture;
  update();
}

void CaptchaImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath frame;
  // A one pixel pen is centred on its path, so the half pixel inset keeps the border inside the
  // widget: 79 by 46 gives edges from 0.5 to 78.5 and from 0.5 to 45.5.
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  // The clip rounds the picture's corners. It is restored before the border is drawn, or the outer
  // half of the line would be cut off.
  painter.save();
  painter.setClipPath(frame);
  if (_picture.isNull()) {
    painter.fillRect(rect(), QColor(0xF5, 0xF7, 0xFA));
  } else {
    // The picture is stretched to the full rect, without regard to its own aspect ratio.
    painter.drawPixmap(rect(), _picture);
  }
  painter.restore();
  painter.setPen(QColor(0xDC, 0xDF, 0xE6));
  painter.drawPath(frame);
}

void CaptchaImageButton::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left button release inside the picture counts, so dragging off it cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

LoginDesktopPage::LoginDesktopPage(OnLogin onLogin, QWidget* parent)
    : QWidget(parent), _onLogin(std::move(onLogin)) {
  setObjectName(QStringLiteral("loginForm"));
  setFixedWidth(400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(40, 36, 40, 28);
  layout->setSpacing(14);

  auto* title = new QLabel(QStringLiteral("Tarn账号登录"), this);
  QFont titleFont = title->font();
  titleFont.setPointSize(20);
  titleFont.setWeight(QFont::Medium);
  title->setFont(titleFont);
  title->setStyleSheet(QStringLiteral("color: #333333;"));
  layout->addWidget(title);

  _error = new QLabel(this);
  _error->setObjectName(QStringLiteral("errorLine"));
  _error->setStyleSheet(QStringLiteral("color: #EB554B; font-size: 13px;"));
  // The height is fixed even without text, so an error appearing does not shift the fields below.
  _error->setFixedHeight(18);
  layout->addWidget(_error);

  _phone = field(QStringLiteral("手机号"), 320, this);
  layout->addWidget(_phone);

  _password = field(QStringLiteral("密码"), 320, this);
  _password->setEchoMode(QLineEdit::Password);
  auto* bullets = new BulletPasswordStyle;
  // QWidget::setStyle does not take ownership, so the field is made the parent and the style is
  // deleted along with it.
  bullets->setParent(_password);
  _password->setStyle(bullets);
  // Paste and select-all only: a password is never copied out of the field.
  _password->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(_password, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(_password);
    menu.addAction(QStringLiteral("粘贴"), _password, &QLineEdit::paste);
    menu.addAction(QStringLiteral("全选"), _password, &QLineEdit::selectAll);
    menu.exec(_password->mapToGlobal(at));
  });
  connect(_password, &QLineEdit::returnPressed, this, &LoginDesktopPage::startLogin);
  layout->addWidget(_password);

  _captchaRow = new QWidget(this);
  auto* captchaLayout = new QHBoxLayout(_captchaRow);
  captchaLayout->setContentsMargins(0, 0, 0, 0);
  captchaLayout->setSpacing(12);
  _captcha = field(QStringLiteral("验证码"), 120, _captchaRow);
  _captchaImage = new CaptchaImageButton(_captchaRow);
  // The new picture does not come back here but through captchaImageChanged, which calls
  // showCaptcha.
  connect(_captchaImage, &CaptchaImageButton::tapped, this, [] { LoginManager::instance().changeCaptcha(); });
  captchaLayout->addWidget(_captcha);
  captchaLayout->addWidget(_captchaImage);
  captchaLayout->addStretch();
  layout->addWidget(_captchaRow);

  _login = new QPushButton(QStringLiteral("登 录"), this);
  _login->setObjectName(QStringLiteral("loginButton"));
  _login->setFixedSize(320, 46);
  _login->setCursor(Qt::PointingHandCursor);
  // The disabled colour shows while the loading indicator is up, because disabling the form
  // disables its children too.
  _login->setStyleSheet(QStringLiteral("QPushButton { background: #1677FF; color: white; border: none; "
                                       "border-radius: 4px; font-size: 16px; }"
                                       "QPushButton:disabled { background: #8AB8FF; }"));
  connect(_login, &QPushButton::clicked, this, &LoginDesktopPage::startLogin);
  layout->addWidget(_login);

  auto* links = new QHBoxLayout;
  auto* registration = textButton(QStringLiteral("立即注册"), this);
  auto* recovery = textButton(QStringLiteral("忘记密码?"), this);
  connect(registration, &QPushButton::clicked, this, [] { openUrl(UserCentreSettings::registrationPage()); });
  connect(recovery, &QPushButton::clicked, this, [] { openUrl(UserCentreSettings::passwordRecoveryPage()); });
  links->addWidget(registration);
  links->addStretch();
  links->addWidget(recovery);
  layout->addLayout(links);

  auto* agreement = new QLabel(this);
  agreement->setWordWrap(true);
  // Room for two lines of text and 4 spare pixels.
  agreement->setMaximumHeight(2 * agreement->fontMetrics().lineSpacing() + 4);
  agreement->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));
  // Both addresses go into a single arg call, which substitutes in one pass. With chained calls, a
  // percent sequence inside the first address, such as %20, could be taken for a placeholder.
  agreement->setText(QStringLiteral("登录即表示您已同意<a href=\"%1\" style=\"color:#1677FF;text-decoration:none\">"
                                    "《软件安装许可协议》</a>和<a href=\"%2\" style=\"color:#1677FF;"
                                    "text-decoration:none\">《隐私政策》</a>")
                         .arg(UserCentreSettings::licencePage(), UserCentreSettings::privacyPage()));
  // Links react to the mouse, while the text itself cannot be selected.
  agreement->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(agreement, &QLabel::linkActivated, this, [](const QString& link) { openUrl(link); });
  layout->addWidget(agreement);
  layout->addStretch();

  // Prefills the phone number when a stored account exists; otherwise the field stays empty with
  // its hint.
  if (const std::optional<QString> account = Preferences::instance().getString(QStringLiteral("userAccount"))) {
    _phone->setText(*account);
  }
  LoginManager& manager = LoginManager::instance();
  connect(&manager, &LoginManager::captchaImageChanged, this, &LoginDesktopPage::showCaptcha);
  // The signal reports later changes only, so the picture already held by the manager is applied
  // by hand. This also sets the initial height and hides the row when there is none.
  showCaptcha(manager.captchaImage());
  // While the loading indicator is up the form takes no input.
  connect(&LoadingBarrier::instance(), &LoadingBarrier::shownChanged, this, [this](bool shown) { setEnabled(!shown); });
  // Covers a form that is created while the indicator is already up.
  setEnabled(!LoadingBarrier::instance().isShown());
}

LoginDesktopPage::~LoginDesktopPage() {
  LoginManager::instance().setCaptchaImage({});
  // A form closed in the middle of an attempt leaves no indicator behind.
  if (_attemptRunning) LoadingBarrier::instance().dismiss();
}

QString LoginDesktopPage::errorText() const { return _error->text(); }

// isHidden reflects the row's own setting, whereas isVisible would also be false whenever the form
// itself is not on screen.
bool LoginDesktopPage::captchaRowShown() const { return !_captchaRow->isHidden(); }

void LoginDesktopPage::setError(const QString& text) { _error->setText(text); }

// An empty image means no captcha is wanted: the row disappears and the box is 400 high; with an
// image it is 460. The text typed into the captcha field is left alone.
void LoginDesktopPage::showCaptcha(const QByteArray& image) {
  _captchaRow->setVisible(!image.isEmpty());
  _captchaImage->setImage(image);
  setFixedHeight(image.isEmpty() ? boxHeight : boxHeightWithCaptcha);
}

void LoginDesktopPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(rect(), 8, 8);
}

// Starts an attempt unless one is running. The flag guards against a second Enter or click, and it
// also tells the destructor whether the indicator still has to come down. It is cleared on
// success, when the future finishes and when it fails, so the form can be used again after each
// outcome.
void LoginDesktopPage::startLogin() {
  if (_attemptRunning) return;
  _attemptRunning = true;
  // The attempt can outlast the form, so the callbacks and continuations below go through this
  // guarded pointer.
  QPointer<LoginDesktopPage> self(this);
  auto onError = [self](const QString& message) {
    if (auto* page = self.data()) page->setError(message);
  };
  auto onSuccess = [self](const QString& n, const QString& t, const QString& nid) {
    LoginDesktopPage* page = self.data();
    if (!page) {
      // Nobody is left to carry the sign-in on.
      LoadingBarrier::instance().dismiss();
      return;
    }
    // Cleared before the handover: from here the receiver of the values looks after the indicator,
    // and a form destroyed during the next step must not dismiss it.
    page->_attemptRunning = false;
    if (page->_onLogin) page->_onLogin(n, t, nid);
  };
  LoginManager::instance()
      .login(_phone->text(), _password->text(), _captcha->text(), onError, onSuccess)
      .then(qApp, [self] {
        // Covers attempts that end without the success callback, such as a refused one; after a
        // success the flag is already false.
        if (auto* page = self.data()) page->_attemptRunning = false;
      })
      .onFailed(qApp, [self] {
        if (auto* page = self.data()) page->_attemptRunning = false;
        // Done whether or not the form still exists, because the indicator belongs to the whole
        // application.
        LoadingBarrier::instance().dismiss();
      });
}

}  // namespace kelvo::account
