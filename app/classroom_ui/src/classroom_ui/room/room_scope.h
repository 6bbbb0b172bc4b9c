// What the classroom page provides to the parts below it: the room system,
// its own view models, the log tag, and the member drawer of the mobile layout.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kelvo::classroom_ui {

class ControlModel;
class FoldModel;
class RoomSystemApi;

struct RoomScope {
  // The classroom page itself, which the bars close when the class ends.
  QWidget* page;
  RoomSystemApi& room;
  ControlModel& control;
  FoldModel& fold;
  QString logTag;
  // Opens the end drawer of the mobile layout.
  std::function<void()> openMemberDrawer;
  // Asks the backend for the live push address again.
  std::function<void()> refreshLiveInfo;
};

}  // namespace kelvo::classroom_ui
