// What the engine is loaded with: its option map from the settings cache, the
// signature of its service registration, and the log form of the options.
#pragma once

#include "core/models/cache_model.h"
#include "core/services/platform.h"
#include "toolkit/encodable_value.h"

#include <QString>
#include <optional>

namespace kelvo::classroom {

// Names of the test push streams, made at the first engine load that pushes.
struct TestPushSessions {
  QString main;
  QString aux;
};

// `sessions` is given when the cache asks for the test push ("enablePushRTMP").
toolkit::EncodableMap engineOptions(const CacheModel& cache, PlatformKind platform,
                                    const std::optional<TestPushSessions>& sessions);

// The options as a log line may show them: addresses in their log form.
QString optionsLogForm(const toolkit::EncodableMap& options);

// MD5 over the service name, room id, user id and the secret; the secret goes
// into the digest only.
QString userSignature(const QString& serviceName, const QString& roomId, const QString& userId,
                      const QString& secret);

}  // namespace kelvo::classroom
