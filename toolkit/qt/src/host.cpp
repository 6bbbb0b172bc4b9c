// The host: Qt application, platform task runner, messenger, textures and plug-ins.
#include "toolkit_qt/host.h"

namespace toolkit::app {

Host::Host(int& argc, char** argv) : ownedApplication_(std::make_unique<QApplication>(argc, argv)) { setUp(); }

Host::Host(QApplication&) { setUp(); }

// The hub and the texture store both take the runner by reference, so it is made first. The
// QApplication already exists at this point in both constructors.
void Host::setUp() {
  runner_ = std::make_unique<QtTaskRunner>();
  hub_ = std::make_unique<MessengerHub>(*runner_);
  textures_ = std::make_unique<TextureStore>(*runner_);
}

// Tears down in reverse order of dependency: the root before the textures it may show, plug-in
// registrars newest first, and the runner after the hub and store that refer to it.
Host::~Host() {
  root_.reset();
  while (!registrars_.empty()) registrars_.pop_back();
  textures_.reset();
  hub_.reset();
  runner_.reset();
  ownedApplication_.reset();
}

void Host::registerPlugin(PluginRegistration registration) {
  registrars_.push_back(std::make_unique<PluginRegistrar>(hub_->native(), *textures_, *runner_));
  registration(registrars_.back()->ref());
}

void Host::start(const EntryRoutine& entry) { root_ = entry(*this); }

int Host::run(const EntryRoutine& entry) {
  start(entry);
  return QApplication::exec();
}

}  // namespace toolkit::app
