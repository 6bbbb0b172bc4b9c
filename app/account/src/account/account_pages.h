// Installs the account pages in the application's page factories: the
// sign-in page, the identity choices, the me tab and the personal pages.
#pragma once

namespace kelvo::account {

// Call before the host runs.
void installAccountPages();

}  // namespace kelvo::account
