// Starts the application on Qt with its native plug-ins.
//
//   int main(int argc, char** argv) {
//     toolkit::app::Host host(argc, argv);
//     host.registerPlugin(VantroCommonPluginRegisterWithRegistrar);
//     return host.run([](toolkit::app::Host& host) -> std::unique_ptr<QObject> {
//       auto root = std::make_unique<QWidget>();  root->show();  return root;
//     });
//   }
//
// Everything on the channels runs on the Qt main thread. When the host goes,
// the entry routine's root object goes first, then the plug-ins, then the
// textures, the messenger and the task runner, and Qt last.
#pragma once

#include <QApplication>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/binary_messenger.h"
#include "toolkit/messenger_hub.h"
#include "toolkit/plugin_registrar.h"
#include "toolkit/texture_store.h"
#include "toolkit_qt/qt_task_runner.h"

namespace toolkit::app {

class Host {
 public:
  using EntryRoutine = std::function<std::unique_ptr<QObject>(Host& host)>;

  // Makes the QApplication; argc and argv must outlive the host.
  Host(int& argc, char** argv);
  // Uses an application that the caller made and keeps (tests).
  explicit Host(QApplication& application);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Calls a plug-in's registration export with a registrar of its own.
  void registerPlugin(PluginRegistration registration);

  // The application's end of the channels.
  BinaryMessenger& messenger() { return hub_->application(); }
  TextureStore& textures() { return *textures_; }
  TaskRunner& taskRunner() { return *runner_; }

  // Runs the entry routine, then the event loop until the application quits.
  int run(const EntryRoutine& entry);
  // Runs the entry routine without the event loop (tests drive the loop).
  void start(const EntryRoutine& entry);

 private:
  void setUp();

  std::unique_ptr<QApplication> ownedApplication_;
  std::unique_ptr<QtTaskRunner> runner_;
  std::unique_ptr<MessengerHub> hub_;
  std::unique_ptr<TextureStore> textures_;
  std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
  std::unique_ptr<QObject> root_;
};

}  // namespace toolkit::app
