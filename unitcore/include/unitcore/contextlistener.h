// Shows the log messages of a design-kit Context through a message handler,
// so that the kit's information, warnings and errors reach the user the same
// way the layer's own messages do.
#pragma once

#include <fsdk/context.h>

#include "unitcore/messages.h"

class FENBAContextListener final : public fsdk::ContextListener {
public:
    // Becomes the listener of `context` until destroyed; neither argument is
    // owned, and both must outlive the listener.
    FENBAContextListener(fsdk::Context* context, FENBAMessageHandler* handler);
    ~FENBAContextListener();

    FENBAContextListener(const FENBAContextListener&) = delete;
    FENBAContextListener& operator=(const FENBAContextListener&) = delete;

    // Levels 0, 1 and 2 are shown as information, warning and error; the
    // key is formatted as the layer's messages are. An error is reported
    // only: the kit's caller goes on.
    void notifyLog(int level, const std::string& message, const fsdk::log::LogParams& params) override;

private:
    fsdk::Context* mContext;
    FENBAMessageHandler* mHandler;
};
