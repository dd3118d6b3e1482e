/*
 * Passes a context's log messages on to a message handler as formatted text, from construction,
 * which registers the listener, until destruction, which unregisters it, so the context and the
 * handler must both outlive it.
 */
#include "unitcore/contextlistener.h"

#include "base/message_table.h"

FENBAContextListener::FENBAContextListener(fsdk::Context* context, FENBAMessageHandler* handler)
    : mContext(context), mHandler(handler) {
    mContext->setListener(this);
}

FENBAContextListener::~FENBAContextListener() { mContext->setListener(nullptr); }

void FENBAContextListener::notifyLog(int level, const std::string& message, const fsdk::log::LogParams& params) {
    // A negative level counts as Info, and a level of 2 or more as Error.
    const auto severity = level <= 0   ? FENBAMessageHandler::Info
                          : level == 1 ? FENBAMessageHandler::Warning
                                       : FENBAMessageHandler::Error;
    mHandler->show(severity, unitcore::formatMessage(message, params.getParams()));
}
