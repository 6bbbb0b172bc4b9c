/*
 * Keeps a process-wide table from page id to factory and builds pages from it. setFactory fills
 * the table and make looks a page up at each call, so a factory installed later affects only pages
 * made after it. An id without a usable factory yields a PlaceholderPage.
 */
#include "core/startup/pages.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

namespace {
QHash<int, Pages::Factory>& factories() {
  // Created on first use, so factories can be installed even during static initialisation.
  static QHash<int, Pages::Factory> installed;
  return installed;
}
}  // namespace

// A second factory for the same id replaces the first.
void Pages::setFactory(PageId id, Factory factory) { factories().insert(int(id), std::move(factory)); }

QWidget* Pages::make(PageId id, const QVariant& argument) {
  const auto found = factories().constFind(int(id));
  // An empty std::function can be stored and would throw when called, so it counts as missing.
  if (found != factories().constEnd() && found.value()) return found.value()(argument);
  // An argument with no text form, such as a PlaybackDesktopArgument, gives an empty detail and no
  // second label.
  return new PlaceholderPage(name(id), argument.toString());
}

QString Pages::name(PageId id) {
  switch (id) {
    case PageId::LoginPage: return QStringLiteral("LoginPage");
    case PageId::TeacherCourseSelect: return QStringLiteral("TeacherCourseSelect");
    case PageId::LivePage: return QStringLiteral("LivePage");
    case PageId::PlaybackPage: return QStringLiteral("PlaybackPage");
    case PageId::MinePage: return QStringLiteral("mine_page");
    case PageId::PersonInfoPage: return QStringLiteral("person_info_page");
    case PageId::SelectUserPage: return QStringLiteral("select_user");
    case PageId::AboutPage: return QStringLiteral("about");
    case PageId::ReportPage: return QStringLiteral("report");
    case PageId::SelectTeacherPage: return QStringLiteral("select_teacher");
    case PageId::PlaybackDesktop: return QStringLiteral("PlaybackDesktop");
    case PageId::Room: return QStringLiteral("Room");
  }
  return {};
}

PlaceholderPage::PlaceholderPage(const QString& name, const QString& detail, QWidget* parent)
    : QWidget(parent), _name(name) {
  setObjectName(name);
  // Child widgets are transparent by default; without this, whatever lies beneath would show
  // through.
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(name, this);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSize(20);
  title->setFont(font);
  layout->addWidget(title);
  if (!detail.isEmpty()) {
    auto* sub = new QLabel(detail, this);
    sub->setAlignment(Qt::AlignCenter);
    layout->addWidget(sub);
  }
}

}  // namespace kelvo
