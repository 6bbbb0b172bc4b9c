// The plug-in's lines on standard output for the dispatch's edge cases: the
// call line with its argument text, the unsupported methods, hidden secrets,
// and outside texts that try to start a line of their own.
#include <gtest/gtest.h>

#include "interactive_harness.h"
#include "plugin_testing/stdout_capture.h"

namespace zevo_interact_plugin_test {
namespace {

using LogLines = InteractiveTest;

// Arguments are printed in key order, each value as quoted text: a bool as 1 or 0, a double with
// six decimals, and a 64-bit integer, list, map or null as "unconvert". The values of appKey and
// userSign are masked. Line breaks in values and in the method name are escaped, so one call
// cannot forge a second "[Plugin]" line.
TEST_F(LogLines, EachCallWritesItsLineAndTheUnsupportedOnesSaySo) {
  const struct {
    const char* method;
    EncodableValue arguments;
    // The exact bytes, including the space before the newline; the line for isSpeakerphoneEnabled
    // ends without one.
    const char* output;
  } cases[] = {
      {"startPreview", EncodableValue(), "[Plugin] startPreview: {} \n"},
      {"setClientRole", EncodableMap{{"clientRole", 1}}, "[Plugin] setClientRole: {\"clientRole\": \"1\"} \n"},
      {"setClientRole", EncodableMap{{"clientRole", -2}}, "[Plugin] setClientRole: {\"clientRole\": \"-2\"} \n"},
      {"enableTestEnvironment",
       EncodableMap{{"wide", int64_t{1} << 40},
                    {"list", EncodableList{1}},
                    {"map", EncodableMap{{"a", 1}}},
                    {"none", EncodableValue()},
                    {"half", 0.5},
                    {"on", true},
                    {"off", false}},
       "[Plugin] enableTestEnvironment: {\"half\": \"0.500000\", \"list\": \"unconvert\", \"map\": \"unconvert\", "
       "\"none\": \"unconvert\", \"off\": \"0\", \"on\": \"1\", \"wide\": \"unconvert\"} \n"},
      {"switchCamera", EncodableValue(), "[Plugin] switchCamera: {} \n[Plugin] nonsupport\n"},
      {"setEnableSpeakerphone", EncodableMap{{"enableSpeaker", true}},
       "[Plugin] setEnableSpeakerphone: {\"enableSpeaker\": \"1\"} \n[Plugin] nonsupport\n"},
      {"isSpeakerphoneEnabled", EncodableValue(), "[Plugin] isSpeakerphoneEnabled: {} \n[Plugin] nonsupport"},
      {"setPublicServiceInfo",
       EncodableMap{
           {"serviceName", "svc"}, {"appKey", "0123456789abcdef"}, {"userSign", "5f4dcc3b"}, {"channelId", "ch"}},
       "[Plugin] setPublicServiceInfo: {\"appKey\": \"***\", \"channelId\": \"ch\", \"serviceName\": \"svc\", "
       "\"userSign\": \"***\"} \n"},
      {"setupRemoteVideo", EncodableMap{{"userId", "u2\n[Plugin] destory: {} "}, {"streamName", "教室\t\"s\\1\""}},
       "[Plugin] setupRemoteVideo: {\"streamName\": \"教室\\t\\\"s\\\\1\\\"\", "
       "\"userId\": \"u2\\n[Plugin] destory: {} \"} \n"},
      {"start\rPreview", EncodableValue(), "[Plugin] start\\rPreview: {} \n[Plugin] nonsupport\n"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, made before the call, so the text holds the output of that call
    // alone.
    plugin_testing::StdoutCapture capture;
    Call(c.method, c.arguments);
    EXPECT_EQ(capture.Text(), c.output) << c.method;
  }
}

// The refusal replaces the usual argument line. Comparing the complete output also shows that the
// join did not go ahead: with no session bus, an accepted joinChannel would add a keep-awake line.
TEST_F(LogLines, ArgumentsThatAreNotAMapGetALineOfTheirOwn) {
  plugin_testing::StdoutCapture capture;
  Call("joinChannel", EncodableValue("text"));
  EXPECT_EQ(capture.Text(), "[Plugin] joinChannel: arguments that are not a map are refused\n");
}

}  // namespace
}  // namespace zevo_interact_plugin_test
