// What a player needs of the reader that feeds it from a live address.
#pragma once

#include <cstdint>

namespace vel {

// The live reader implements this; a stream-input player has none. The reader
// calls the player's onPacket from its own thread.
class LiveSource {
public:
    virtual ~LiveSource() = default;

    // Starts reading; false when the input cannot be started (already open,
    // no player to feed, no input context).
    virtual bool start() = 0;
    // Stops reading and joins the reader's thread. Never called with the
    // player lock held: the reader's messages may call back into the player.
    virtual void close() = 0;
    virtual void setDecryptKey(const char* key, int32_t keyType) = 0;
};

}  // namespace vel
