// What the application's page benchmarks share: a private home for the
// application's folders and a teacher of the fake backend signed in.
#pragma once

#include <QString>

namespace kelvo::bench {

// Points the XDG folders into `home` and, unless set, Qt at its offscreen platform.
void usePrivateHome(const QString& home);
// Trusts the test certificate authority that the fake peers' certificates come from.
void trustTestAuthority();
// Keeps the settings in `home`, points the backend client at `backendBaseUrl`
// and signs in the fake backend's account with its first teacher identity.
void signInFakeBackendTeacher(const QString& home, const QString& backendBaseUrl);

}  // namespace kelvo::bench
