/*
 * Joins the model prefix and the message with ": " and drops whichever is absent; with neither a
 * model nor a message the text is empty.
 */
#include <tdmshare/common/tdmshare_exception.h>

#include <fsdk/design.h>

#include <boost/format.hpp>

namespace folder {

std::string TdmshareException::getErrorMessage() const {
    std::string prefix;
    if (mModel)
        prefix = (boost::format("Error during ALU Folding of model \"%s\"") % mModel->getName()->toString()).str();
    if (mMessage.empty()) return prefix;
    if (prefix.empty()) return mMessage;
    return (boost::format("%s: %s") % prefix % mMessage).str();
}

}  // namespace folder
