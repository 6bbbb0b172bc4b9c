/*
 * Lays out a feedback form and runs its submission. Each edit passes through limitContent, which
 * trims the text to the limit and remembers the result as the base for judging the next edit. A
 * submit checks the fields, sets the posting flag, shows the loading indicator and posts. One
 * continuation then handles success and failure alike, and it is written to work even when the
 * page has been destroyed in the meantime.
 */
#include "account/about/report_page.h"

#include "account/about/feedback_form.h"
#include "account/about/feedback_settings.h"
#include "core/log/log.h"
#include "core/net/network_basic.h"
#include "core/services/clock.h"
#include "core/startup/my_app.h"
#include "core/views/app_bar.h"
#include "core/views/follow_drags.h"
#include "core/views/navigator.h"
#include "core/views/overlay_layer.h"
#include "core/views/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo::account {

namespace {

void dismissLoading() {
  // There may be no current overlay, and then there is nothing to hide.
  if (OverlayLayer* layer = OverlayLayer::current()) layer->dismissLoading();
}

}  // namespace

ReportPage::ReportPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReportPage"));
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral("#ReportPage { background: #F5F7FA; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(appConfigAppbar(this, QStringLiteral("意见反馈")));
  // The banner picture is not in this build: a band stands for it.
  auto* banner = new QLabel(QStringLiteral("意见反馈"), this);
  banner->setFixedHeight(100);
  banner->setAlignment(Qt::AlignCenter);
  banner->setStyleSheet(QStringLiteral("background: #1677FF; color: white; font-size: 22px;"));
  layout->addWidget(banner);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  followDrags(scroll);
  auto* list = new QWidget;
  auto* listLayout = new QVBoxLayout(list);
  _content = new QPlainTextEdit(list);
  _content->setPlaceholderText(QStringLiteral("请输入您想反馈给我们的意见！"));
  // Room for six lines: with a line spacing of 16 this gives 6 * 16 + 12 = 108 pixels.
  _content->setMinimumHeight(6 * _content->fontMetrics().lineSpacing() + 12);
  connect(_content, &QPlainTextEdit::textChanged, this, &ReportPage::limitContent);
  listLayout->addWidget(_content);
  _count = new QLabel(QStringLiteral("0/%1").arg(maxLength), list);
  _count->setAlignment(Qt::AlignRight);
  _count->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));
  listLayout->addWidget(_count);
  auto* divider = new QFrame(list);
  divider->setFrameShape(QFrame::HLine);
  listLayout->addWidget(divider);
  auto* contactRow = new QHBoxLayout;
  contactRow->addWidget(new QLabel(QStringLiteral("联系方式"), list));
  _contact = new QLineEdit(list);
  _contact->setPlaceholderText(QStringLiteral("请输入你的邮箱或者手机号"));
  contactRow->addWidget(_contact, 1);
  listLayout->addLayout(contactRow);
  auto* submit = new QPushButton(QStringLiteral("提交反馈"), list);
  submit->setFixedHeight(46);
  submit->setStyleSheet(QStringLiteral("QPushButton { background: #1677FF; color: white; border: none; "
                                       "border-radius: 6px; font-size: 16px; }"));
  connect(submit, &QPushButton::clicked, this, [this] { reportAction(); });
  listLayout->addWidget(submit);
  listLayout->addStretch();
  // The list was made without a parent; the scroll area takes ownership of it here.
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);
}

// Runs after the edit is already in the field, so it works out what was inserted by comparing the
// new text with _accepted. Lengths are UTF-16 code units, so a character outside the basic plane,
// such as many emoji, counts as two.
void ReportPage::limitContent() {
  const QString text = _content->toPlainText();
  if (text.size() > maxLength) {
    // The field stops at the limit: of what was just inserted before the
    // cursor, only what fits is kept.
    const qsizetype cursor = _content->textCursor().position();
    // Example: 198 characters are accepted and 5 are pasted at position 10. The text is now 203
    // long and the cursor at 15, so inserted is 5, start is 10 and fits is 2. Two pasted
    // characters are kept, the text becomes 200 long and the cursor goes to 12.
    const qsizetype inserted = qMax<qsizetype>(text.size() - _accepted.size(), 0);
    const qsizetype start = qBound<qsizetype>(0, cursor - inserted, _accepted.size());
    const qsizetype fits = qMax<qsizetype>(maxLength - _accepted.size(), 0);
    const QString kept = text.mid(start, qMin(fits, inserted));
    const QString limited = (_accepted.left(start) + kept + _accepted.mid(start)).left(maxLength);
    // setPlainText emits textChanged, which would call this method again from within itself.
    const QSignalBlocker block(_content);
    _content->setPlainText(limited);
    QTextCursor at = _content->textCursor();
    // setPlainText puts the cursor at the start, so it is moved back to just behind the kept
    // characters.
    at.setPosition(int(start + kept.size()));
    _content->setTextCursor(at);
  }
  // Also runs for edits within the limit, as the next call measures its insertion against this
  // text.
  _accepted = _content->toPlainText();
  _count->setText(QStringLiteral("%1/%2").arg(_accepted.size()).arg(maxLength));
}

QFuture<void> ReportPage::reportAction() {
  const QString content = _content->toPlainText();
  const QString contact = _contact->text();
  if (const std::optional<QString> refusal = checkFeedback(content, contact)) {
    Toast::show(*refusal);
    return QtFuture::makeReadyFuture();
  }
  // One post at a time: a second tap while one is under way returns a finished future and sends
  // nothing.
  if (_posting) return QtFuture::makeReadyFuture();
  _posting = true;
  const qint64 seconds = Clock::instance().msecsSinceEpoch() / 1000;
  if (OverlayLayer* layer = OverlayLayer::current()) layer->showLoading();
  // The page can be closed before the reply comes, and this pointer then turns null instead of
  // dangling.
  QPointer<ReportPage> self(this);
  const QString address = FeedbackSettings::baseAddress() + QStringLiteral("/feedback");
  return NetworkBasic::instance()
      .post(address, feedbackFields(content, contact, seconds))
      .then(qApp, [self](QFuture<ResponseData> posted) {
        // The continuation takes the future itself, so it runs after a failure too, and its
        // context is the application, so the indicator is hidden even if the page is gone.
        dismissLoading();
        if (auto* page = self.data()) page->_posting = false;
        try {
          // The future is already finished, so this does not block; it rethrows a stored failure.
          // Both handlers below return normally, so the future given to the caller completes
          // without an error even when the post failed.
          posted.waitForFinished();
        } catch (const ResponseData& failure) {
          Toast::showError(failure.msg);
          return;
        } catch (const std::exception& failure) {
          logW(QStringLiteral("ReportPage"), QStringLiteral("feedback not posted: ") + QString::fromUtf8(failure.what()));
          Toast::showError(QStringLiteral("提交失败，请重试"));
          return;
        }
        Toast::showSuccess(QStringLiteral("提交成功，感谢您的反馈"));
        // The notices need no page, but finding the navigator does.
        if (!self) return;
        if (Navigator* navigator = Navigator::of(self)) popToFirstPage(*navigator);
      });
}

}  // namespace kelvo::account
