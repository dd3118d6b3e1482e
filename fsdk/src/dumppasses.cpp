#include "fsdk/dumppasses.h"

#include <atomic>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <ctime>
#include <fstream>

#include "fsdk/design.h"
#include "fsdk/dotservices.h"
#include "fsdk/log.h"
#include "fsdk/xmlservices.h"

namespace fsdk {

namespace {

// Local time, "%Y-%m-%d-%H%M%S".
std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    char buffer[50];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%d-%H%M%S", &local);
    return buffer;
}

// A dump that could not be written is said, not skipped in silence.
void reportUnwritten(const log::LogParams& where) { log::error("DUMP_FILE_NOT_WRITTEN", where); }

std::atomic<std::uint32_t> sXmlDumps{0};

}  // namespace

const std::string DumpDotPass::sName = "DumpDotPass";
const std::string DumpXMLPass::sName = "DumpXMLPass";

Pass* DumpDotPass::create() { return new DumpDotPass; }

DumpDotPass::DumpDotPass() : mRenderer(new DesignDotRenderer) {}

DumpDotPass::~DumpDotPass() = default;

void DumpDotPass::apply(PassContext& context) {
    const Design& design = context.getDesign();
    mRenderer->numberModels(design);
    const std::string base = (boost::format("dumpdot-%1%") % timeStamp()).str();
    std::string directory = base;
    for (int n = 2; boost::filesystem::exists(directory); ++n) directory = (boost::format("%s-%d") % base % n).str();
    boost::filesystem::create_directory(directory);
    for (const Model& model : design)
        if (!mRenderer->writeModel(model, directory))
            reportUnwritten(log::makeLogParams("directory", directory) % log::makeLogParams("model", model.getName()));
}

Pass* DumpXMLPass::create() { return new DumpXMLPass; }

void DumpXMLPass::apply(PassContext& context) {
    const std::string stamp = timeStamp();
    const std::uint32_t n = sXmlDumps++;
    const std::string fileName = (boost::format("dump-%1%-%2%.xml") % stamp % n).str();
    std::ofstream out(fileName.c_str(), std::ios::out | std::ios::trunc);
    XMLServices().toXML(out, context.getDesign());
    out.close();
    if (out.fail()) reportUnwritten(log::makeLogParams("fileName", fileName));
}

}  // namespace fsdk
