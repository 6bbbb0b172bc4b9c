// The feedback page: the feedback text (at most 200 characters) and a contact,
// checked, signed and posted to the feedback service.
#pragma once

#include <QFuture>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kelvo::account {

class ReportPage : public QWidget {
  Q_OBJECT
public:
  explicit ReportPage(QWidget* parent = nullptr);

  // Completes when the attempt is over.
  QFuture<void> reportAction();

  QPlainTextEdit* contentField() const { return _content; }
  QLineEdit* contactField() const { return _contact; }
  static constexpr int maxLength = 200;

private:
  void limitContent();

  QPlainTextEdit* _content;
  QLabel* _count;
  QLineEdit* _contact;
  QString _accepted;  // the text as it stood within the limit
  bool _posting = false;
};

}  // namespace kelvo::account
