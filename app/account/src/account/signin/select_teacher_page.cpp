/*
 * Shows an account's teacher identities as cards and hands the tapped one to a callback. The
 * constructor sets up a scroll area, and rebuild() fills it from the held user info; it can run
 * again when a refresh brings a newer list. A tap travels from the card's release handler through
 * select() to the callback, one event loop turn later. The page may be destroyed in between, so
 * the deferred steps hold it by a guarded pointer or have it as their context object.
 */
#include "account/signin/select_teacher_page.h"

#include "core/log/log.h"
#include "core/services/utils.h"
#include "core/services/window_close_hook.h"
#include "core/startup/my_app.h"
#include "core/user/user_manager.h"
#include "core/views/asset_icons.h"
#include "core/views/avatar_view.h"
#include "account/views/mouse_region_container.h"
#include "core/views/navigator.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::account {

namespace {

const CardImages cardImages{QStringLiteral("assets/images/bg_teacher_normal.png"),
                            QStringLiteral("assets/images/bg_teacher_hover.png"),
                            QStringLiteral("assets/images/bg_teacher_selected.png")};

// The text is cut once, when the label is made; the fixed width means no later resize calls for a
// new cut.
QLabel* elidedLabel(const QString& text, int width, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedWidth(width);
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
  return label;
}

QLabel* rowIcon(const QString& asset, QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setFixedSize(15, 15);
  icon->setPixmap(AssetIcons::pixmap(asset, QSize(15, 15)));
  return icon;
}

// Missing optional fields become empty strings, so an identity without a school or number still
// gets a card with the same rows.
QWidget* cardContent(const UserInfo& info, const UserEdu& identity, QWidget* parent) {
  auto* content = new QWidget(parent);
  content->setFixedSize(200, 300);
  // Without this the content, which covers most of the card, would take the presses itself and the
  // frame around it would see no tap.
  content->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 36, 16, 24);
  layout->setSpacing(12);
  const QString name = identity.name.value_or(QString());
  layout->addWidget(new AvatarView(info.userTarn.headPic.value_or(QString()), Utils::instance().getAvatar(name), 70,
                                   content),
                    0, Qt::AlignHCenter);
  // 168 is the content width left between the side margins: 200 - 16 - 16.
  QLabel* title = elidedLabel(name, 168, content);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("color: #333333; font-size: 16px; font-weight: 500;"));
  layout->addWidget(title);
  auto* divider = new QFrame(content);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E6E6E6;"));
  layout->addWidget(divider);

  const QString school = identity.schoolName.value_or(QString());
  auto* schoolRow = new QHBoxLayout;
  schoolRow->addWidget(rowIcon(QStringLiteral("assets/images/teacher_school.png"), content));
  // Of the 168 available, the icon takes 15 and the name 140, which leaves 13 for the spacing
  // between them.
  QLabel* schoolName = elidedLabel(school, 140, content);
  schoolName->setToolTip(school);
  schoolName->setStyleSheet(QStringLiteral("color: #666666; font-size: 13px;"));
  schoolRow->addWidget(schoolName);
  schoolRow->addStretch();
  layout->addLayout(schoolRow);

  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(rowIcon(QStringLiteral("assets/images/teacher_id.png"), content));
  auto* number = new QLabel(identity.teacherNumber.value_or(QString()), content);
  number->setStyleSheet(QStringLiteral("color: #666666; font-size: 13px;"));
  numberRow->addWidget(number);
  numberRow->addStretch();
  layout->addLayout(numberRow);
  layout->addStretch();
  return content;
}

}  // namespace

// The title is not drawn; it only selects the extra behaviour at the end of the constructor. A
// page without a title gets neither branch.
SelectTeacherPage::SelectTeacherPage(std::optional<QString> title, UserInfo userInfo, OnSelect onSelect,
                                     QWidget* parent)
    : QWidget(parent), _title(std::move(title)), _userInfo(std::move(userInfo)), _onSelect(std::move(onSelect)) {
  setObjectName(QStringLiteral("SelectTeacherPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the card area grow to the whole viewport; the stretches in rebuild() need that spare room
  // to centre the cards.
  scroll->setWidgetResizable(true);
  // The scroll area and the card area stay transparent so that the gradient from paintEvent()
  // shows through.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // Created without a parent because setWidget() takes ownership. It has to exist before
  // rebuild(), which works on it directly.
  _cards = new QWidget;
  scroll->setWidget(_cards);
  layout->addWidget(scroll);
  rebuild();

  // The handler answers at once with true and captures nothing, so it stays valid even after this
  // page is gone.
  WindowCloseHook::setHandler([] { return QtFuture::makeReadyFuture(true); });
  // The desktop signs out with its own event; both return to the first page.
  _subscriptions.on(EventNames::logout, this, &SelectTeacherPage::returnToRoot);
  _subscriptions.on(EventNames::logoutDesktop, this, &SelectTeacherPage::returnToRoot);

  if (_title == QStringLiteral("切换账户登录")) {
    // The refresh can finish after the page has been replaced, so the continuation runs on the
    // application object and checks the page first.
    QPointer<SelectTeacherPage> self(this);
    UserManager::instance().refreshUserInfo().then(qApp, [self](QFuture<std::optional<UserInfo>> refreshed) {
      try {
        // result() rethrows a failure of the refresh, which is logged below. On a failure, as on
        // an empty result, the cards built from the old info stay.
        const std::optional<UserInfo> info = refreshed.result();
        SelectTeacherPage* page = self.data();
        if (!page || !info) return;
        page->_userInfo = *info;
        page->rebuild();
      } catch (const std::exception& error) {
        logW(QStringLiteral("SelectTeacherPage"), QStringLiteral("identities not refreshed: ") +
                                                      QString::fromUtf8(error.what()));
      }
    });
  } else if (_title == QStringLiteral("选择登录账户")) {
    // The page is still under construction and has no route yet, so the lookup waits for the next
    // turn. With the page as context, the call is dropped if the page dies first.
    QTimer::singleShot(0, this, [this] {
      if (Navigator* navigator = Navigator::of(this)) navigator->setWillPop(this, [] { return true; });
    });
  }
}

void SelectTeacherPage::returnToRoot(const QVariant&) {
  if (Navigator* navigator = Navigator::of(this)) popToFirstPage(*navigator);
}

// Children come in the order of their creation, so position i here is identity i of the teacher
// list as of the last rebuild().
std::vector<MouseRegionContainer*> SelectTeacherPage::cards() const {
  const QList<MouseRegionContainer*> found = _cards->findChildren<MouseRegionContainer*>();
  return {found.begin(), found.end()};
}

// An index outside the current list is ignored.
void SelectTeacherPage::select(int index) {
  const std::vector<UserEdu> teachers = _userInfo.teacherList();
  if (index < 0 || index >= int(teachers.size())) return;
  QPointer<SelectTeacherPage> self(this);
  // A copy, so that a refresh arriving before the deferred call cannot change which identity is
  // delivered.
  const UserEdu chosen = teachers[size_t(index)];
  QTimer::singleShot(0, qApp, [self, chosen] {
    SelectTeacherPage* page = self.data();
    if (page && page->_onSelect) page->_onSelect(page, chosen);
  });
}

// Deletes the old cards at once, so it must not be called from within a card's own event handler.
// On the first call there is nothing to delete.
void SelectTeacherPage::rebuild() {
  // Direct children only: each card deletes its own content, and a recursive search would delete
  // that content twice.
  qDeleteAll(_cards->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // A widget accepts no second layout while it has one, so the old one must go before the new one
  // is made.
  delete _cards->layout();
  const std::vector<UserEdu> teachers = _userInfo.teacherList();
  _columns = teachers.size() <= 3 ? int(teachers.size()) : 4;

  auto* outer = new QVBoxLayout(_cards);
  outer->addStretch();
  auto* centred = new QHBoxLayout;
  centred->addStretch();
  auto* grid = new QGridLayout;
  grid->setSpacing(20);
  for (size_t i = 0; i < teachers.size(); ++i) {
    const int index = int(i);
    // The content starts without a parent and is adopted by the card's layout. The callback may
    // hold this page because the cards live inside it.
    auto* card = new MouseRegionContainer(220, cardContent(_userInfo, teachers[i], nullptr), cardImages,
                                          [this, index] { select(index); }, _cards);
    // Four and more: cells of the aspect 200 : 290; a single row stands 320 high.
    card->setFixedHeight(teachers.size() <= 3 ? rowHeight : 220 * 290 / 200);
    // Fills row by row: with five identities there are four columns, and index 4 lands in row 1,
    // column 0.
    grid->addWidget(card, index / qMax(_columns, 1), index % qMax(_columns, 1));
  }
  centred->addLayout(grid);
  centred->addStretch();
  outer->addLayout(centred);
  outer->addStretch();
}

void SelectTeacherPage::paintEvent(QPaintEvent*) {
  // The background picture is not in this build: a light gradient stands for it.
  QPainter painter(this);
  QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
  gradient.setColorAt(0, QColor(0xE8, 0xF0, 0xFF));
  gradient.setColorAt(1, QColor(0xF7, 0xF9, 0xFC));
  painter.fillRect(rect(), gradient);
}

}  // namespace kelvo::account
