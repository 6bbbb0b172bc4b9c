// The room's models: the notifying list and the observable value, the engine
// payload models and how enumerations print.
#include "classroom/interactive/interactive_enums.h"
#include "classroom/models/device_info_model.h"
#include "classroom/models/hardware_device_model.h"
#include "classroom/models/notifier_list.h"
#include "classroom/models/observable.h"
#include "classroom/models/payload_reader.h"
#include "classroom/models/room_model.h"
#include "classroom/models/share_item_model.h"
#include "classroom/models/stats_model.h"
#include "classroom/models/stream_model.h"
#include "classroom/models/texture_model.h"

#include <gtest/gtest.h>
#include <functional>

namespace kelvo::classroom {
namespace {

using toolkit::EncodableList;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

// Exercises the room's data types directly, without a room or a channel. A table runs list
// operations on a fresh list of 1, 2, 3 and compares the content and the number of notifications
// afterwards. The list notifies even when an operation changes nothing, whereas an observable
// notifies only when its value differs, and both must cope with listeners that are removed during
// a notification. The remaining tests feed engine payload maps to the models' conversion functions
// and check how enumerations map to names and indexes.
struct ListCase {
  const char* name;
  std::function<void(NotifierList<int>&)> operation;
  std::vector<int> after;
  int notifications;
};

// A failing operation has to throw before it touches the list: the content stays 1, 2, 3 and the
// listener is not told.
TEST(NotifierListTest, EveryOperationNotifiesOnceAlsoWhenNothingChangedAndFailuresNotifyNobody) {
  const std::vector<ListCase> cases{
      {"add", [](NotifierList<int>& l) { l.add(4); }, {1, 2, 3, 4}, 1},
      {"insert at the front", [](NotifierList<int>& l) { l.insert(0, 0); }, {0, 1, 2, 3}, 1},
      {"insert at the end", [](NotifierList<int>& l) { l.insert(3, 9); }, {1, 2, 3, 9}, 1},
      {"insert beyond the end",
       [](NotifierList<int>& l) { EXPECT_THROW(l.insert(4, 9), std::out_of_range); },
       {1, 2, 3},
       0},
      {"setAll with one item replaces only element 0", [](NotifierList<int>& l) { l.setAll({7}); }, {7, 2, 3}, 1},
      {"setAll with more items than elements",
       [](NotifierList<int>& l) {
         // setAll overwrites elements from index 0 and never changes the length, so four items do
         // not fit into three elements. One item, as in the case before, leaves elements 1 and 2
         // as they were.
         EXPECT_THROW(l.setAll({1, 2, 3, 4}), std::out_of_range);
       },
       {1, 2, 3},
       0},
      {"clear", [](NotifierList<int>& l) { l.clear(); }, {}, 1},
      {"clear of an empty list",
       [](NotifierList<int>& l) {
         // The first call empties the list and the second finds it empty, yet each one notifies,
         // hence the count of 2.
         l.clear();
         l.clear();
       },
       {},
       2},
      {"removeWhere", [](NotifierList<int>& l) { l.removeWhere([](int v) { return v != 2; }); }, {2}, 1},
      {"remove of a missing item", [](NotifierList<int>& l) { EXPECT_FALSE(l.remove(8)); }, {1, 2, 3}, 1},
      {"remove", [](NotifierList<int>& l) { EXPECT_TRUE(l.remove(2)); }, {1, 3}, 1},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    NotifierList<int> list;
    list.add(1);
    list.add(2);
    list.add(3);
    int told = 0;
    // Added after the list is filled, so the three add calls above are not counted.
    list.addListener([&told] { ++told; });
    c.operation(list);
    EXPECT_EQ(list.value(), c.after);
    EXPECT_EQ(told, c.notifications);
  }
}

// The twin has the same content as the stored item but is another object, so it must not be found.
TEST(NotifierListTest, RemovesPointerItemsByIdentityAndListenersInOrder) {
  NotifierList<StreamRef> list;
  const StreamRef a = makeStreamRef({});
  const StreamRef twin = makeStreamRef({});
  list.add(a);
  std::vector<int> order;
  const auto first = list.addListener([&order] { order.push_back(1); });
  // The second listener removes the first while a notification is running. The failed remove below
  // still notifies and records 1 and 2; the successful one then reaches only the second listener,
  // which gives 1, 2, 2. Its repeated removal of the same id must do nothing.
  list.addListener([&order, &list, first] {
    order.push_back(2);
    list.removeListener(first);
  });
  EXPECT_FALSE(list.remove(twin));
  EXPECT_TRUE(list.remove(a));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}

TEST(ObservableTest, AStreamCountsAsChangedOnlyWhenAnotherObjectIsSet) {
  ObservableStream stream(std::make_shared<const StreamModel>());
  int told = 0;
  stream.addListener([&told] { ++told; });
  stream.set(stream.value());
  EXPECT_EQ(told, 0);
  // A copy with equal content is still another object and counts as a change, because streams are
  // compared by pointer and not by their fields.
  stream.set(std::make_shared<const StreamModel>(*stream.value()));
  EXPECT_EQ(told, 1);
  Observable<bool> flag(false);
  flag.addListener([&told] { ++told; });
  // Plain values are compared by value: setting false again is silent, and only true raises the
  // shared counter from 1 to 2.
  flag.set(false);
  flag.set(true);
  EXPECT_EQ(told, 2);
}

TEST(ObservableTest, AListenerRemovedWhileNotifyingIsNotToldAgain) {
  Observable<int> value(0);
  // Declared before the first listener, which captures it by reference and so sees the id that is
  // assigned only after the second listener has been added.
  ChangeListeners::Id second = 0;
  int secondTold = 0;
  value.addListener([&] { value.removeListener(second); });
  second = value.addListener([&] { ++secondTold; });
  // The first listener runs first and removes the second before its turn, so the second is skipped
  // even in the round already under way. In the next round the id is unknown and its removal has
  // no effect.
  value.set(1);
  value.set(2);
  EXPECT_EQ(secondTold, 0);
}

TEST(RoomModelTest, StartsAsCompereWithAnEmptySharedRoomInformation) {
  TCourse course;
  course.course_id = QStringLiteral("42");
  const RoomModel room(course, QStringLiteral("王老师"), QStringLiteral("42_2023_5_4_9_30_0"), QStringLiteral("601"));
  EXPECT_EQ(room.clientRole, ClientRole::compere);
  EXPECT_TRUE(room.roomInfo->host.isEmpty());
  EXPECT_EQ(room.roomInfo->createTime, 0);
  EXPECT_FALSE(room.roomInfo->livePushAddr.has_value());
  EXPECT_FALSE(room.roomInfo->living.value());
  EXPECT_FALSE(room.roomInfo->allAudioMute.value());
  const RoomModel copy = room;
  // Copying a room model copies the handle and not the room information, so both models refer to
  // the same object.
  EXPECT_EQ(copy.roomInfo, room.roomInfo);
}

TEST(PayloadModelTest, AbsentKeysStayUnsetAndValuesOfAnotherKindFailTheConversion) {
  // The texture id 2^40 does not fit into 32 bits, so it must pass through without being narrowed.
  // The width is absent and stays unset, which differs from a width of 0.
  const TextureModel texture = TextureModel::fromJson(
      EncodableMap{{"uid", "u1"}, {"streamName", "s1"}, {"textureId", int64_t{1} << 40}, {"height", int32_t{480}}});
  EXPECT_EQ(texture.uid, QStringLiteral("u1"));
  EXPECT_EQ(texture.textureId, int64_t{1} << 40);
  EXPECT_FALSE(texture.width.has_value());
  EXPECT_EQ(texture.height, 480);

  // A fraction is refused instead of being cut to 0, and a number is not turned into text for the
  // uid.
  EXPECT_THROW(TextureModel::fromJson(EncodableMap{{"width", 0.5}}), PayloadError);
  EXPECT_THROW(TextureModel::fromJson(EncodableMap{{"uid", int32_t{7}}}), PayloadError);
  EXPECT_THROW(TextureModel::fromJson(EncodableList{}), PayloadError);

  // Rates accept an integer as well as a double. A rate of 0 that was sent is a value, not an
  // absent one.
  const StatsModel stats = StatsModel::fromJson(EncodableMap{{"audioLossRate", int32_t{0}}, {"videoLossRate", 0.25}});
  EXPECT_EQ(stats.audioLossRate, 0.0);
  EXPECT_EQ(stats.videoLossRate, 0.25);
  EXPECT_THROW(StatsModel::fromJson(EncodableMap{{"bitrate", "fast"}}), PayloadError);

  const HardwareDeviceModel device =
      HardwareDeviceModel::fromJson(EncodableMap{{"deviceId", "mic"}, {"deviceType", int32_t{0}}});
  EXPECT_FALSE(device.state.has_value());
  // An empty map is no error for this model: both texts come out as empty strings.
  EXPECT_EQ(DeviceInfoModel::fromJson(EncodableMap{}), (DeviceInfoModel{QString(), QString()}));
}

TEST(PayloadModelTest, ScreensAreNamedByTheirPositionAndWindowsByTheirTitle) {
  // The last argument is the screen's position, which becomes its name "1"; the screen id 7 is
  // kept separately as the item id. The absent height becomes 0 here, while TextureModel leaves it
  // unset.
  const ShareItemModel screen = ShareItemModel::fromScreen(
      EncodableMap{{"screenId", int64_t{7}}, {"textureId", int64_t{3}}, {"width", int32_t{320}}}, 1);
  EXPECT_EQ(screen.streamMode, StreamMode::screen);
  EXPECT_EQ(screen.itemId, 7);
  EXPECT_EQ(screen.name, QStringLiteral("1"));
  EXPECT_EQ(screen.desc, QStringLiteral("桌面"));
  EXPECT_EQ(screen.height, 0);
  const ShareItemModel window = ShareItemModel::fromWindow(
      EncodableMap{{"windowId", int64_t{9}}, {"windowName", "课件.pptx"}, {"applicationName", ""}});
  EXPECT_EQ(window.streamMode, StreamMode::window);
  EXPECT_EQ(window.name, QStringLiteral("课件.pptx"));
}

TEST(EnumTextTest, PrintsTypeAndValueAndReadsIndexesBack) {
  EXPECT_EQ(printed(StreamType::audioOnly), QStringLiteral("StreamType.audioOnly"));
  EXPECT_EQ(printed(VideoProfileEnum::profile_360P_6), QStringLiteral("VideoProfileEnum.profile_360P_6"));
  EXPECT_EQ(valueName(RoomSystemListenerType::onReconnectFailed), QStringLiteral("onReconnectFailed"));
  // The engine's routing values start at -1, so an index is the value plus one: -1 gives index 0
  // and 5 gives index 6, the last one. Index 7 therefore has no enumerator.
  EXPECT_EQ(enumFromIndex<AudioRoutingEnum>(-1 + 1), AudioRoutingEnum::routing_Default);
  EXPECT_EQ(enumFromIndex<AudioRoutingEnum>(5 + 1), AudioRoutingEnum::routing_HeadsetBluetooth);
  EXPECT_FALSE(enumFromIndex<AudioRoutingEnum>(7).has_value());
  EXPECT_EQ(enumFromIndex<ListenerTypeEnum>(31), ListenerTypeEnum::updateLocalStreamSuccess);
  EXPECT_FALSE(enumFromIndex<ListenerTypeEnum>(32).has_value());
  // Fixes the number of names, so adding or removing an event type requires a change here too.
  EXPECT_EQ(EnumNames<RoomSystemListenerType>::values.size(), 28u);
}

}  // namespace
}  // namespace kelvo::classroom
