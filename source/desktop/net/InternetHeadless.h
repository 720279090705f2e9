#pragma once
// The headless game's side of internet play: it prints "code XXXX-XXXX" on standard output as
// soon as the host has a code, and what is happening on standard error.

#include <QString>

#include "core/net/NetProtocol.h"
#include "desktop/net/NetHeadless.h"

class TNetMatch;
class TInternetPlay;

// Starts hosting or joining by code (Options.Internet, Options.Code) with the servers of the
// settings file. False, with Error, when it cannot start; a failure later prints why and ends
// the event loop with status 2.
bool StartInternetMatch(const THeadlessNetOptions& Options, const TMatchSetup& Settings, TNetMatch& Net,
                        TInternetPlay& Internet, QString& Error);
