// The application's process entry: starts the host and the application.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget root;
  root.setWindowTitle(QStringLiteral("Kelvo"));
  root.resize(1280, 720);
  root.show();
  return QApplication::exec();
}
