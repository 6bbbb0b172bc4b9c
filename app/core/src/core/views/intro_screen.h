// The first page of a mobile first run: three slides, and after 100 ms the
// disclaimer that must be accepted once.
#pragma once

#include <QWidget>

class QLabel;

namespace kelvo {

class IntroSlider;

class IntroScreen : public QWidget {
  Q_OBJECT
public:
  explicit IntroScreen(QWidget* parent = nullptr);
  IntroSlider* slider() const { return _slider; }
  void onDonePress();

private:
  void openProtocolDialog();

  IntroSlider* _slider;
};

// The disclaimer: ticking the consent line enables "我已知晓", which stores the
// flag, starts the player SDK's initialisation and closes the dialog.
class ProtocolDialog : public QWidget {
  Q_OBJECT
public:
  explicit ProtocolDialog(QWidget* parent = nullptr);
  bool isConsentTicked() const { return _ticked; }
  // The line the user taps to tick the box, and the box's picture.
  QWidget* consentLine() const { return _consent; }
  QPixmap tickBoxImage() const;
  void toggleConsent();
  void acknowledge();
  static QString disclaimerText();

private:
  void refresh();

  bool _ticked = false;
  QWidget* _consent;
  QLabel* _tickBox;
  QLabel* _action;
};

}  // namespace kelvo
