// Pages built by other parts of the application, made through factories that
// those parts install at start-up. Until then a page is a plain page naming it.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace kelvo {

enum class PageId {
  LoginPage, TeacherCourseSelect, LivePage, PlaybackPage, MinePage, PersonInfoPage,
  SelectUserPage, AboutPage, ReportPage, SelectTeacherPage,
  // The desktop player of one recorded lesson; its argument is a PlaybackDesktopArgument.
  PlaybackDesktop,
  // The classroom page; its argument is the room's course id (text). The room
  // system must have been prepared with the room before it is pushed.
  Room
};

class Pages {
public:
  // Makes the page; `argument` is the route argument (a title for the two
  // selection pages).
  using Factory = std::function<QWidget*(const QVariant& argument)>;

  static void setFactory(PageId id, Factory factory);
  static QWidget* make(PageId id, const QVariant& argument = {});
  // The name the plain stand-in page shows.
  static QString name(PageId id);
};

// A plain page that names the route or page it stands for.
class PlaceholderPage : public QWidget {
  Q_OBJECT
public:
  explicit PlaceholderPage(const QString& name, const QString& detail = {}, QWidget* parent = nullptr);
  QString name() const { return _name; }

private:
  QString _name;
};

}  // namespace kelvo
