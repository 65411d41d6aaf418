// A player's late bound as the host keeps it from ENet's measure of the player's link: apart from
// the host's thread and clock, so that it can be tried on any measure at any time.
#pragma once

#include <enet/enet.h>

#include <cstdint>

#include "platform/netio/netio.h"

namespace netio {

// A late bound takes the longest resend wait of this span and the one before.
constexpr uint32_t kResendPeakSpanMs = kMaxLateBoundMs;

class LateBound {
public:
    // The bound once the link's measure at `now` (milliseconds, wrapping) is taken in.
    uint32_t Update(const ENetPeer& peer, uint32_t now);

private:
    uint32_t resendPeak_ = 0, resendPeakBefore_ = 0, peakSince_ = 0;
};

}  // namespace netio
