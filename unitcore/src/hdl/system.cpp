// The system of a design's top model: the models generated with it, their
// files and test benches, and the layout of its external memories.
#include <algorithm>

#include "base/check.h"
#include "unitcore/boundary.h"
#include "unitcore/model.h"

// Adding the model to itself or adding the same pointer twice changes nothing, so no model is
// generated twice through this list. Order of addition is kept.
void CModel::AddSystemModel(CModel* model) {
    UNITCORE_CHECK(model != nullptr, ("AddSystemModel: model '" + mName + "' is handed no model").c_str());
    if (model == this) return;
    if (std::find(mSystemModels.begin(), mSystemModels.end(), model) == mSystemModels.end())
        mSystemModels.push_back(model);
}

// This model comes first, then its members; those without units are dropped. Members of members
// are not followed.
std::vector<CModel*> CModel::hardwareSystemModels() {
    std::vector<CModel*> models;
    auto take = [&models](CModel* model) {
        if (!model->getUnits().empty()) models.push_back(model);
    };
    take(this);
    for (CModel* model : mSystemModels) take(model);
    return models;
}

std::vector<CModel*> CModel::generatedSystemModels() {
    std::vector<CModel*> models = hardwareSystemModels();
    models.erase(std::remove_if(models.begin(), models.end(),
                                [](const CModel* model) { return model->getGenerationLevel() == 0; }),
                 models.end());
    return models;
}

// Each model is made and generated before the next one is started.
void CModel::GenerateWholeSystem() {
    for (CModel* model : generatedSystemModels()) {
        model->Make();
        model->Generate();
    }
}

void CModel::WriteAutomaticTestBenches() {
    for (CModel* model : generatedSystemModels())
        if (!model->getBoundaryUnits().empty()) model->WriteAutomaticKintarTestBench();
}

// The base stays 0 until the layout below is built.
void CModel::AddExternalMemory(const std::string& name, std::uint64_t bytes, int wordBytes) {
    mExternalMemories.push_back({name, bytes, wordBytes, 0});
}

void CModel::BuildExternalMemoryInterface() {
    std::uint64_t next = 0;
    for (ExternalMemory& memory : mExternalMemories) {
        // The span is the smallest power of two that holds the memory. The bound of 2^63 ends the
        // loop, as one more shift would give 0.
        std::uint64_t span = 1;
        while (span < memory.bytes && span < (std::uint64_t(1) << 63)) span <<= 1;
        // Rounds up to a multiple of the span. Memories of 3000 and 5000 bytes have spans 4096 and
        // 8192: the first lies at 0, the second at 11191 / 8192 * 8192 = 8192.
        memory.base = (next + span - 1) / span * span;
        // Advances by the bytes, not the span, so 512 bytes after 3000 fit at 3072.
        next = memory.base + memory.bytes;
    }
}
