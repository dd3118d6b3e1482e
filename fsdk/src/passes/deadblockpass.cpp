#include "fsdk/deadblockpass.h"

namespace fsdk {

DeadBlockHandler::~DeadBlockHandler() = default;

bool DeadBlockHandler::isImmortal(const Block& block, bool late) const { return !late && isImmortal(block); }

bool DeadBlockHandler::isImmortal(const Block&) const { return false; }

}  // namespace fsdk
