// A model with every structure the block tree and its design hold: a
// Signals block and a control block at the top, stimuli and recorders
// around a device subsystem that holds primitives, a subsystem whose name
// has a "/", a subsystem that reads a global and a scoped tag, and a
// subsystem marked for folding. The fixture compiles it and builds its
// tree with the test's walk of the block table.
#pragma once

#include "compiled_fixture.h"
#include "treedriver.h"

#include <unitcore/device.h>

// The start of every tree model of the tests: the model, only compiled, its
// Signals and control blocks and a fixed-point stimulus top/A.
#define TREE_MODEL_START                                                                                      \
    "model top FixedStep=1 StopTime=4\n"                                                                      \
    "option RunMode='compile'\n"                                                                              \
    "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' clk='clk' freq='200' "    \
    "margin='0.1' rst='rst' rstactive='High' bus='bus' enbusclock='off' busfreq='100' bussync='off'\n"        \
    "block top/Control S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset Control Block' " \
    "Parameters={'',0,0,{}}\n"                                                                                \
    "block top/A Stimulus OutType='sfix16_En15' Values=[0.5]\n"

const char* const kTreeModel = TREE_MODEL_START
    "block top/B Stimulus OutType='ufix8' Stored=[3]\n"
    "block top/DUT SubSystem\n"
    "block top/DUT/Device SubSystem MaskType='Fennick Advanced Blockset Device Block' family='Opalon V' "
    "deviceMember='Opalon V GX' device='Auto' speed='fast'\n"
    "block top/DUT/In1 Inport Port='1'\n"
    "block top/DUT/In2 Inport Port='2'\n"
    "block top/DUT/Add S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='Add' nInputs='2' value='[2 1]' Parameters={'Add',2,1,{'sfix25_En15'}}\n"
    "block top/DUT/G Goto GotoTag='x' TagVisibility='global'\n"
    "block top/DUT/V GotoTagVisibility GotoTag='y'\n"
    "block top/DUT/H Goto GotoTag='y' TagVisibility='scoped'\n"
    "block top/DUT/my//sub SubSystem\n"
    "block top/DUT/my//sub/In1 Inport Port='1'\n"
    "block top/DUT/my//sub/D S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='SampleDelay' value='3' flexible='off' Parameters={'SampleDelay',1,1,{'sfix25_En15'}}\n"
    "block top/DUT/my//sub/Out1 Outport Port='1'\n"
    "block top/DUT/Reader SubSystem\n"
    "block top/DUT/Reader/F From GotoTag='x'\n"
    "block top/DUT/Reader/E From GotoTag='y'\n"
    "block top/DUT/Reader/Out1 Outport Port='1'\n"
    "block top/DUT/Reader/Out2 Outport Port='2'\n"
    "block top/DUT/Fold SubSystem\n"
    "block top/DUT/Fold/Folding SubSystem MaskType='Fennick Advanced Blockset ALU Folding' simRate='Clock rate' "
    "genModelFileName='fold.m' outputFormat='Vector' inputFormat='Scalar' hasIdleState='on' originalRate='off' "
    "latchOutputs='off' maxLatency='20' numChannels='4' sampleRate='50'\n"
    "block top/DUT/Fold/K S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='Const' value='0.5' Parameters={'Const',0,1,{'sfix8_En4'}}\n"
    "block top/DUT/Fold/T Terminator\n"
    "block top/DUT/Out1 Outport Port='1'\n"
    "block top/DUT/Out2 Outport Port='2'\n"
    "block top/DUT/Out3 Outport Port='3'\n"
    "block top/R1 Recorder\n"
    "block top/R2 Recorder\n"
    "block top/R3 Recorder\n"
    "line top/A:1 -> top/DUT:1\n"
    "line top/B:1 -> top/DUT:2\n"
    "line top/DUT/In1:1 -> top/DUT/Add:1\n"
    "line top/DUT/In2:1 -> top/DUT/Add:2\n"
    "line top/DUT/Add:1 -> top/DUT/G:1\n"
    "line top/DUT/In2:1 -> top/DUT/H:1\n"
    "line top/DUT/Add:1 -> top/DUT/my//sub:1\n"
    "line top/DUT/my//sub/In1:1 -> top/DUT/my//sub/D:1\n"
    "line top/DUT/my//sub/D:1 -> top/DUT/my//sub/Out1:1\n"
    "line top/DUT/my//sub:1 -> top/DUT/Out1:1\n"
    "line top/DUT/Reader/F:1 -> top/DUT/Reader/Out1:1\n"
    "line top/DUT/Reader/E:1 -> top/DUT/Reader/Out2:1\n"
    "line top/DUT/Reader:1 -> top/DUT/Out2:1\n"
    "line top/DUT/Reader:2 -> top/DUT/Out3:1\n"
    "line top/DUT/Fold/K:1 -> top/DUT/Fold/T:1\n"
    "line top/DUT:1 -> top/R1:1\n"
    "line top/DUT:2 -> top/R2:1\n"
    "line top/DUT:3 -> top/R3:1\n";

class TreeTest : public CompiledModelTest {
protected:
    // The model the tree is built of.
    virtual const char* modelText() const { return kTreeModel; }

    void SetUp() override {
        open(modelText());
        mControl = std::make_unique<CControl>(std::make_unique<CModelOptions>(false), "top/Control", true, false, false,
                                              0, 0, 32, 32, "", false, 0, 0, 0, 0, false, false, false, -1.0, -1.0);
        buildTree(*mControl);
    }
    void TearDown() override {
        mControl.reset();
        DeviceFactory::ClearDevices();
        CompiledModelTest::TearDown();
    }

    TSubSystemBlock& top() const { return *mControl->getTopBlock(); }
    TBlock* at(const std::string& path) const { return top().getBlockFromPath(path); }

    std::unique_ptr<CControl> mControl;
};
