// The kit's fixed-point function unit ("fixedMFuncBlock") for the tests:
// the operator library's unit factories, that of the function unit
// counting the units it builds.
#pragma once

#include <fsdk/context.h>
#include <fsdk/primblocks_names.h>
#include <opmath/framework/unit_factories.h>
#include <unitcore/modelgenpass.h>

#include <string>

namespace foldertest {

class FusedUnitFactory : public CVarFusedMfuncFixedFactory {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) override {
        ++created;
        return CVarFusedMfuncFixedFactory::createUnit(model, name, info);
    }
    int created = 0;  // units built so far
};

// Installs the library's factories, and the counting one for the function
// unit, in every model generation of the process.
inline FusedUnitFactory& useFusedUnitFactory() {
    static FusedUnitFactory factory;
    requireMathematicalFunctions();
    fsdk::CModelGenPass::declareConfigCallBack([](fsdk::CModelGenPass* pass) {
        pass->setUnitFactory(fsdk::A_FIXED_MFUNC_BLOCK.get(fsdk::ContextMgr::get()), &factory, true);
    });
    return factory;
}

}  // namespace foldertest
