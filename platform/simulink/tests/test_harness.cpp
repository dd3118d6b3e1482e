// The harness around the callbacks: descriptions it refuses, the virtual
// blocks it flattens, what it gives the blocks, errors and their texts,
// tuning, terminate, the sizes-only call and the life of modules.
#include "harness_fixture.h"

#include "simstruc.h"

#include <mexhost/host.hpp>

#include <functional>

namespace {

using slhost::ModelError;

// Adds nothing to Harness and exists so that the tests below share one suite name. model(),
// errorOf(), lines(), values(), times() and host are inherited. Googletest builds a new fixture
// object for each TEST_F, but within one test the host and its transcript last, which is why tests
// that loop over cases clear the transcript before each model.
class Lifecycle : public Harness {};

// The faults here are found while the text is parsed: errorOf() wraps model() itself and compile()
// is never called. A fault that needs port counts or a loaded S-function belongs in
// ModelsThatDoNotCompile.
TEST_F(Lifecycle, DescriptionsThatAreRefused) {
    struct Case {
        const char* what;
        std::string text;
        // Compared as a whole, so the block path, the line number and the wording all count.
        std::string error;
    };
    const std::string top = "model top FixedStep=1 StopTime=2\n";
    // Evaluator errors also give a column, counted from 1 within the value and not within the
    // line: in [1 +] the closing bracket is the fifth character.
    const Case cases[] = {
        {"no model statement", "block top/A Ground\n", "line 1: the description must start with a model statement"},
        {"an unknown statement", top + "blok top/A Ground\n", "line 2: unknown statement 'blok'"},
        {"an unknown block type", top + "block top/A Foo\n", "top/A: line 2: unknown block type 'Foo'"},
        {"a block outside the model", top + "block other/A Ground\n",
         "other/A: line 2: a block path starts with the model name 'top'"},
        {"a parent that is no subsystem", top + "block top/A Ground\nblock top/A/B Ground\n",
         "top/A/B: line 3: the parent 'top/A' is not a subsystem of the model"},
        {"a block twice", top + "block top/A Ground\nblock top/A Ground\n", "top/A: line 3: the block exists already"},
        {"a line to a missing block", top + "block top/A Ground\nline top/A:1 -> top/B:1\n",
         "top/B: line 3: no such block"},
        {"two lines into one port",
         top + "block top/A Ground\nblock top/T Terminator\nline top/A:1 -> top/T:1\n"
               "line top/A:1 -> top/T:1\n",
         "top/T: line 5: input port 1 has a line already"},
        {"a port that is no number", top + "block top/A Ground\nblock top/T Terminator\nline top/A:x -> top/T:1\n",
         "top/A: line 4: 'x' is no port"},
        {"an unclosed bracket", top + "block top/A Stimulus Values=[1 2\n",
         "line 2: a text or a bracket is not closed"},
        {"a value the evaluator refuses", top + "block top/A Stimulus Values=[1 +]\n",
         "top/A: line 2: Values: Syntax error at column 5: unexpected ']'"},
        {"a word that is no Key=value", top + "block top/A Ground Foo\n", "top/A: line 2: 'Foo' is no Key=value"},
        {"an unknown option", top + "option Speed=1\n", "line 2: unknown option 'Speed'"},
        {"a line between systems",
         top + "block top/A Ground\nblock top/S SubSystem\nblock top/S/T Terminator\n"
               "line top/A:1 -> top/S/T:1\n",
         "top/S/T: line 5: a line joins it to 'top/A' of another system"},
        {"dialog parameters that are no cell", top + "block top/S S-Function FunctionName='slpass' Parameters=1\n",
         "top/S: line 2: Parameters must be a cell of the dialog parameters"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the cases share one expectation.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { model(c.text); }), c.error);
    }
}

// These descriptions parse, and the fault shows only in compile(). model() stands outside
// errorOf(), so a case that began to be refused by the parser would fail by an exception and not
// by a comparison.
TEST_F(Lifecycle, ModelsThatDoNotCompile) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // Errors here carry the block path but no line number. Some of the numeric limits: sfix8_En2
    // counts in quarters, and 0.3 * 4 = 1.2 is no whole number; ufix4 ends at 15, so 16 is one too
    // many; 1024 * 1024 * 2 = 2097152 elements pass the limit of 1048576 although each dimension
    // alone is within it.
    const Case cases[] = {
        {"a line beyond a block's ports", "block top/A Ground\nblock top/T Terminator\nline top/A:1 -> top/T:2\n",
         "top/T: a line enters input port 2, which the block does not have"},
        {"a line from a missing output", "block top/A Ground\nblock top/T Terminator\nline top/A:2 -> top/T:1\n",
         "top/A: a line leaves output port 2, which the block does not have"},
        {"an enable line without an enable port",
         "block top/A Ground\nblock top/S SubSystem\nline top/A:1 -> top/S:enable\n",
         "top/S: a line enters the enable port, which the block does not have"},
        {"an S-function that is not there", "block top/S S-Function FunctionName='nosuch'\n",
         "top/S: the S-function 'nosuch' is not on the search path"},
        {"a FunctionName that could be a path", "block top/S S-Function FunctionName='../slpass'\n",
         "top/S: FunctionName '../slpass' is no S-function name"},
        {"a MATLAB function", "block top/S S-Function FunctionName='disp'\n",
         "top/S: 'disp' is a MATLAB function, not an S-function"},
        {"too few dialog parameters", "block top/S S-Function FunctionName='slfaults' Parameters={'none'}\n",
         "top/S: the S-function expects 2 dialog parameters, but 1 were given"},
        {"an unknown data type", "block top/A Stimulus OutType='fixdt(1,16)' Values=1\n",
         "top/A: 'fixdt(1,16)' is neither a built-in nor a fixed-point data type"},
        {"a value the type does not hold", "block top/A Stimulus OutType='sfix8_En2' Values=0.3\n",
         "top/A: 0.29999999999999999 is not exactly a value of 'sfix8_En2'"},
        {"a stored integer too large", "block top/A Stimulus OutType='ufix4' Stored=16\n",
         "top/A: the stored integer 16 does not fit 'ufix4'"},
        {"a single that is not exact", "block top/A Stimulus OutType='single' Values=0.1\n",
         "top/A: 0.10000000000000001 is not exactly a single"},
        {"a size past the harness's limit", "block top/A Stimulus Dims=[2000000] Values=1\n",
         "top/A: Dims must hold whole numbers from 1 to 1048576"},
        {"a signal past the harness's limit", "block top/A Stimulus Dims=[1024 1024 2] Values=1\n",
         "top/A: a signal of more than 1048576 elements"},
        {"samples of the wrong width", "block top/A Stimulus Dims=[2] Values=[1 2 3]\n",
         "top/A: Values must have one column per element of the signal (2)"},
        {"a From without its Goto", "block top/F From GotoTag='A'\nblock top/T Terminator\nline top/F:1 -> top/T:1\n",
         "top/F: no Goto block of the tag 'A' is visible"},
        {"port numbers that clash",
         "block top/S SubSystem\nblock top/S/I1 Inport Port='1'\nblock top/S/I2 Inport Port='1'\n",
         "top/S/I2: Port 1 is not one of 1 to 2 or is taken"},
        {"an error status in sizes", "block top/S S-Function FunctionName='slfaults' Parameters={'sizes',0}\n",
         "top/S: bad sizes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The header is added here, so the case texts hold blocks and lines without a model
        // statement.
        auto m = model("model top FixedStep=1 StopTime=2\n" + c.text);
        EXPECT_EQ(errorOf([&] { m->compile(); }), c.error);
    }
}

// The path is A, In1 of S, the local Goto/From pair, In1 of Inner, the scoped pair from Inner to
// Other, the global pair back up to top/F, then X and R. A break in any one hop stops the samples
// or the compile.
TEST_F(Lifecycle, VirtualBlocksAreFlattened) {
    // A signal through subsystem ports and Goto/From blocks of each
    // visibility, into top/X.
    auto m = model(
        "model top FixedStep=1 StopTime=2\n"
        "block top/A Stimulus OutType='int8' Values=[1 2 3]\n"
        "block top/S SubSystem\n"
        "block top/S/In1 Inport Port='1'\n"
        "block top/S/G Goto GotoTag='local'\n"
        "block top/S/F From GotoTag='local'\n"
        "block top/S/V GotoTagVisibility GotoTag='scoped'\n"
        "block top/S/Inner SubSystem\n"
        "block top/S/Inner/In1 Inport Port='1'\n"
        "block top/S/Inner/G Goto GotoTag='scoped' TagVisibility='scoped'\n"
        "block top/S/Other SubSystem\n"
        "block top/S/Other/F From GotoTag='scoped'\n"
        "block top/S/Other/G Goto GotoTag='far' TagVisibility='global'\n"
        "block top/F From GotoTag='far'\n"
        "block top/X S-Function FunctionName='slpass'\n"
        "block top/R Recorder\n"
        "line top/A:1 -> top/S:1\n"
        "line top/S/In1:1 -> top/S/G:1\n"
        "line top/S/F:1 -> top/S/Inner:1\n"
        "line top/S/Inner/In1:1 -> top/S/Inner/G:1\n"
        "line top/S/Other/F:1 -> top/S/Other/G:1\n"
        "line top/F:1 -> top/X:1\n"
        "line top/X:1 -> top/R:1\n");
    m->run();
    // StopTime=2 with a step of 1 gives hits at 0, 1 and 2, one for each of the three stimulus
    // values. They must arrive in order and without a delay from the virtual blocks.
    EXPECT_EQ(values(*m, "top/R"), (std::vector<std::vector<double>>{{1}, {2}, {3}}));

    // A scoped Goto is not seen beyond its visibility block's system.
    auto hidden = model(
        "model top FixedStep=1 StopTime=2\n"
        "block top/S SubSystem\n"
        "block top/S/G Goto GotoTag='t' TagVisibility='scoped'\n"
        "block top/S/V GotoTagVisibility GotoTag='t'\n"
        "block top/F From GotoTag='t'\n"
        "block top/T Terminator\n"
        "line top/F:1 -> top/T:1\n");
    // The visibility block sits in top/S while the From is one level higher in top, so the scope
    // of the tag does not reach it. The message is the same as for a tag that has no Goto at all.
    EXPECT_EQ(errorOf([&] { hidden->compile(); }), "top/F: no Goto block of the tag 't' is visible");
}

// Support for these blocks ends between start and the first step. The same text is run twice, once
// with RunMode='start', which must succeed, and once in full, which must fail.
TEST_F(Lifecycle, EnabledAndBusBlocksCompileAndStartButTakeNoSteps) {
    const std::string text =
        "model top FixedStep=1 StopTime=2\n"
        "block top/A Stimulus Values=1\n"
        "block top/S SubSystem\n"
        "block top/S/E EnablePort\n"
        "block top/S/In1 Inport\n"
        "block top/S/Out1 Outport\n"
        "block top/R Recorder\n"
        "line top/A:1 -> top/S:1\n"
        "line top/A:1 -> top/S:enable\n"
        "line top/S/In1:1 -> top/S/Out1:1\n"
        "line top/S:1 -> top/R:1\n";
    auto started = model(text + "option RunMode='start'\n");
    // errorOf() gives an empty text when nothing was thrown.
    EXPECT_EQ(errorOf([&] { started->run(); }), "");
    auto full = model(text);
    EXPECT_EQ(errorOf([&] { full->run(); }), "top/S: enabled and triggered subsystems are compiled but not simulated");

    auto bus = model(
        "model top FixedStep=1 StopTime=2\n"
        "block top/A Stimulus Values=1\nblock top/B BusCreator Inputs=1\nblock top/R Recorder\n"
        "line top/A:1 -> top/B:1\nline top/B:1 -> top/R:1\n");
    EXPECT_EQ(errorOf([&] { bus->run(); }), "top/B: bus blocks are compiled but not simulated");
}

// The slapi block writes what it finds in its SimStruct to the transcript, and the test compares
// that text. A change to the wording in the block or to the values the harness supplies shows up
// here.
TEST_F(Lifecycle, WhatABlockIsGiven) {
    auto m = model(
        "model top FixedStep=1 StopTime=3\n"
        "block top/A S-Function FunctionName='slapi' Parameters={5}\n"
        "block top/B S-Function FunctionName='slapi' Parameters={6}\n");
    m->run();
    EXPECT_EQ(lines("top/A start"),
              (std::vector<std::string>{"top/A start pwork null iwork 0 rwork 0 mode 0 shared 2 options 0x200800 "
                                        "parent top bdroot top gcs top"}));
    // Steps at 0, 1, 2 and 3 make four output calls, as the stop time itself is a hit. Terminate
    // still sees the time of the last step.
    EXPECT_EQ(lines("top/A terminate"), (std::vector<std::string>{"top/A terminate t=3 outputs 4"}));
    // The SimStruct can still be read through the model after run() has terminated the blocks.
    EXPECT_EQ(ssGetOptions(m->simStruct("top/B")), 0x200800u);

    // The second model has the same name and block path as the first, so without this the old
    // start line would be found too and the count of one below would fail.
    host.clearTranscript();
    auto sizes = model(
        "model top FixedStep=1 StopTime=0\noption SimMode='sizes'\n"
        "block top/A S-Function FunctionName='slapi' Parameters={5}\n");
    sizes->run();
    ASSERT_EQ(lines("top/A start").size(), 1u);
    // The normal run above printed mode 0. The spaces around the text keep a longer number that
    // begins with 1 from matching.
    EXPECT_NE(lines("top/A start")[0].find(" mode 1 "), std::string::npos);
}

// Four ways for a block to fail in its step at t=2, after good steps at 0 and 1. Whatever the way,
// run() must give the error with the block's path in front, and both started blocks must terminate
// once, at the time of the failure.
TEST_F(Lifecycle, ErrorsStopTheRunAndTheStartedBlocksTerminate) {
    struct Case {
        const char* mode;
        std::string error;
    };
    const Case cases[] = {
        {"throw", "top/F: throw at t=2"},
        {"mexerr", "top/F: mexerr at t=2"},
        {"unknown", "top/F: Unexpected exception of unknown type."},
        // The block's buffer is overwritten by its terminate: the harness
        // keeps its own copy of the status.
        {"status", "top/F: status at t=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The block paths repeat from case to case, so terminate lines left from the previous
        // model would be counted again.
        host.clearTranscript();
        auto m = model(std::string("model top FixedStep=1 StopTime=5\n"
                                   "block top/A S-Function FunctionName='slfaults' Parameters={'none',0}\n"
                                   "block top/F S-Function FunctionName='slfaults' Parameters={'") +
                       c.mode + "',2}\n");
        EXPECT_EQ(errorOf([&] { m->run(); }), c.error);
        EXPECT_EQ(lines("terminate"), (std::vector<std::string>{"terminate top/A at t=2", "terminate top/F at t=2"}));
        // The status must stay readable on the SimStruct after terminate, and it holds the bare
        // message: the path in front is added by the harness when it reports the error.
        EXPECT_EQ(std::string("top/F: ") + ssGetErrorStatus(m->simStruct("top/F")), c.error);
        EXPECT_THROW(m->step(), ModelError);  // the run is over
    }
}

// B fails in its start, so the start of C is never called. Terminate nevertheless reaches all
// three blocks, so a block's terminate must cope with a start that failed or did not happen.
TEST_F(Lifecycle, AFailedStartTerminatesEveryBlock) {
    auto m = model(
        "model top FixedStep=1 StopTime=5\n"
        "block top/A S-Function FunctionName='slfaults' Parameters={'none',0}\n"
        "block top/B S-Function FunctionName='slfaults' Parameters={'start',0}\n"
        "block top/C S-Function FunctionName='slfaults' Parameters={'none',0}\n");
    EXPECT_EQ(errorOf([&] { m->run(); }), "top/B: start failed");
    EXPECT_EQ(lines("start"), (std::vector<std::string>{"start top/A", "start top/B"}));
    // The failing block and the one never started too; time at terminate is
    // the start time.
    EXPECT_EQ(lines("terminate"),
              (std::vector<std::string>{"terminate top/A at t=0", "terminate top/B at t=0", "terminate top/C at t=0"}));
}

// From the moment a block's sizes call has succeeded, the harness owes it exactly one terminate
// per compile, whether the compile then fails, is repeated or is never followed by a start. A
// block whose own sizes call fails, or that comes after the failing one, gets none.
TEST_F(Lifecycle, EveryBlockWhoseSizesRanTerminatesOnceHoweverTheCompileEnds) {
    // StartTime=2 differs from zero, so the expected t=2 proves that terminate sees the model's
    // start time and not a cleared clock.
    const std::string top = "model top FixedStep=1 StartTime=2 StopTime=5\n";
    const std::string a = "block top/A S-Function FunctionName='slfaults' Parameters={'none',0}\n";
    const std::string c = "block top/C S-Function FunctionName='slfaults' Parameters={'none',0}\n";
    struct Case {
        const char* what;
        std::string text;
        // How the case drives the model. Most use run(), while the last two call compile() and
        // terminate() themselves to test repeated calls.
        std::function<void(slhost::Model&)> use;
        std::string error;
        std::vector<std::string> terminated;
    };
    const auto run = [](slhost::Model& m) { m.run(); };
    // In the first two cases B fails before C has had its turn, so A alone terminates. In the line
    // and loop cases the fault is found after every block's sizes, so all the S-functions
    // terminate. The loop leaves A outside it, which checks that a partly finished sort does not
    // lose a block or terminate it twice.
    const std::vector<Case> cases = {
        {"a later block's sizes fail",
         top + a + "block top/B S-Function FunctionName='slfaults' Parameters={'sizes',0}\n" + c,
         run,
         "top/B: bad sizes",
         {"terminate top/A at t=2"}},
        {"a later block is given too few dialog parameters",
         top + a + "block top/B S-Function FunctionName='slfaults' Parameters={'none'}\n" + c,
         run,
         "top/B: the S-function expects 2 dialog parameters, but 1 were given",
         {"terminate top/A at t=2"}},
        {"the lines are wrong after every sizes",
         top + a + c + "block top/T Terminator\nline top/A:2 -> top/T:1\n",
         run,
         "top/A: a line leaves output port 2, which the block does not have",
         {"terminate top/A at t=2", "terminate top/C at t=2"}},
        {"an algebraic loop after a block sorted",
         top + a +
             "block top/P S-Function FunctionName='slprobe' Parameters={{[0 0 1]},{[0 0 1]},'',-1}\n"
             "block top/Q S-Function FunctionName='slprobe' Parameters={{[0 0 1]},{[0 0 1]},'',-1}\n"
             "line top/P:1 -> top/Q:1\nline top/Q:1 -> top/P:1\n",
         run,
         "top/P: algebraic loop: 'top/P' -> 'top/Q' -> 'top/P'",
         {"terminate top/A at t=2", "terminate top/P", "terminate top/Q"}},
        {"compiled only, when the model goes",
         top + "option RunMode='compile'\n" + a + c,
         run,
         "",
         {"terminate top/A at t=2", "terminate top/C at t=2"}},
        {"compiled twice",
         top + a,
         [](slhost::Model& m) {
             m.compile();
             // Compiling again ends the earlier compile, which gives one terminate line. The
             // second one comes when the model is destroyed.
             m.compile();
         },
         "",
         {"terminate top/A at t=2", "terminate top/A at t=2"}},
        {"compiled, then terminated",
         top + a,
         [](slhost::Model& m) {
             m.compile();
             m.terminate();
             // This second call, and the destruction after it, must add no line: the block was
             // already terminated by the first.
             m.terminate();
         },
         "",
         {"terminate top/A at t=2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        host.clearTranscript();
        auto m = model(k.text);
        EXPECT_EQ(errorOf([&] { k.use(*m); }), k.error);
        // The model has to go before the transcript is read, since for a model that was merely
        // compiled the terminate calls come with its destruction.
        m.reset();
        EXPECT_EQ(lines("terminate"), k.terminated);
        // None of the cases gets as far as starting a block, so the terminate lines above are owed
        // to the sizes call alone.
        EXPECT_TRUE(lines("start").empty());
    }
}

// The error belongs to the block whose SimStruct holds the status and not to the one whose code
// set it: C writes it, yet the message names top/V. The harness must therefore look beyond the
// block it has just called.
TEST_F(Lifecycle, ABlockCanSetAnotherBlocksStatus) {
    auto m = model(
        "model top FixedStep=1 StopTime=5\n"
        "block top/V S-Function FunctionName='slfaults' Parameters={'victim',0}\n"
        "block top/C S-Function FunctionName='slfaults' Parameters={'culprit',0}\n");
    EXPECT_EQ(errorOf([&] { m->run(); }), "top/V: set by culprit");
}

// The line from A to B, against their order in the text, makes the sorted and the model's order
// differ. Without it the cases 'sorted' and 'model' would expect the same list and could not be
// told apart.
TEST_F(Lifecycle, TerminateOrder) {
    struct Case {
        const char* order;
        std::vector<std::string> terminated;
    };
    // A drives B, so the sorted order is A, B, C; the model's is B, A, C.
    const Case cases[] = {
        {"sorted", {"terminate top/A", "terminate top/B", "terminate top/C"}},
        {"reverse", {"terminate top/C", "terminate top/B", "terminate top/A"}},
        {"model", {"terminate top/B", "terminate top/A", "terminate top/C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        host.clearTranscript();
        auto m =
            model(std::string("model top FixedStep=1 StopTime=5\noption RunMode='start' TerminateOrder='") + c.order +
                  "'\n"
                  "block top/B S-Function FunctionName='slprobe' Parameters={{[0 0 1]},{},'',-1}\n"
                  "block top/A S-Function FunctionName='slprobe' Parameters={{},{[0 0 1]},'',-1}\n"
                  "block top/C S-Function FunctionName='slprobe' Parameters={{},{},'',-1}\n"
                  "line top/A:1 -> top/B:1\n");
        m->run();
        // Read while the model still exists, so run() itself must have terminated the blocks even
        // though RunMode='start' takes no step.
        EXPECT_EQ(lines("terminate top/"), c.terminated);
    }
}

// Drives the model by hand, because tuning has to happen between steps. compile(), start() and
// step() must come in this order.
TEST_F(Lifecycle, TuningParameters) {
    auto m = model(
        "model top FixedStep=1 StopTime=10\n"
        "block top/A S-Function FunctionName='slapi' Parameters={5}\n"
        "block top/F S-Function FunctionName='slfaults' Parameters={'none',0}\n"
        "block top/R Recorder\n"
        "line top/A:1 -> top/R:1\n");
    m->compile();
    m->start();
    ASSERT_TRUE(m->step());
    // The parameter index counts from 0, while the messages count from 1: index 1 of top/F below
    // is reported as dialog parameter 2.
    m->tuneParameter("top/A", 0, host.value("7"));
    // A list of exactly one line also shows that nothing of the kind was written during compile,
    // start or the first step.
    EXPECT_EQ(lines("top/A check"), (std::vector<std::string>{"top/A check 7"}));
    ASSERT_TRUE(m->step());
    // The first step ran with 5 and the second with 7, so a tuned value takes effect at the next
    // step and leaves recorded samples alone.
    EXPECT_EQ(values(*m, "top/R"), (std::vector<std::vector<double>>{{5}, {7}}));
    // Declared not tunable: refused, and the run goes on. A parameter the
    // block leaves undeclared is tunable.
    EXPECT_EQ(errorOf([&] { m->tuneParameter("top/F", 1, host.value("3")); }),
              "top/F: dialog parameter 2 is not tunable");
    EXPECT_EQ(errorOf([&] { m->tuneParameter("top/F", 0, host.value("'other'")); }), "");
    ASSERT_TRUE(m->step());
    // A value the block refuses stops the run.
    EXPECT_EQ(errorOf([&] { m->tuneParameter("top/A", 0, host.value("-1")); }), "top/A: negative parameter");
    EXPECT_THROW(m->step(), ModelError);
    // Three steps were taken, at 0, 1 and 2. The refused value ends the run at the time of the
    // last of them, long before the stop time of 10.
    EXPECT_EQ(lines("top/A terminate"), (std::vector<std::string>{"top/A terminate t=2 outputs 3"}));
}

// With MinorSteps on, each of the three steps at 0, 1 and 2 calls outputs a second time, hence 6
// calls. The Recorder must take its samples at the hits alone, or its times would repeat.
TEST_F(Lifecycle, MinorStepsCallOutputsWithoutHits) {
    auto m = model(
        "model top FixedStep=1 StopTime=2\noption MinorSteps=true\n"
        "block top/A S-Function FunctionName='slapi' Parameters={5}\n"
        "block top/R Recorder\n"
        "line top/A:1 -> top/R:1\n");
    m->run();
    EXPECT_EQ(lines("top/A terminate"), (std::vector<std::string>{"top/A terminate t=2 outputs 6"}));
    EXPECT_EQ(times(*m, "top/R"), (std::vector<double>{0, 1, 2}));  // hits only
}

TEST_F(Lifecycle, CustomTypesStartAsTheirZeroAndShowThroughTheirConversion) {
    auto m = model(
        "model top FixedStep=1 StopTime=2\n"
        "block top/T S-Function FunctionName='sltypes'\n"
        "block top/U S-Function FunctionName='sltypes'\n"
        "block top/R Recorder\n"
        "block top/Q Terminator\n"
        "line top/T:1 -> top/R:1\n"
        "line top/U:1 -> top/Q:1\n");
    m->run();
    EXPECT_EQ(values(*m, "top/R"), (std::vector<std::vector<double>>{{42}, {10}, {20}}));
    // Two blocks of the same S-function must end up with one data type id between them, not with a
    // new type for each block.
    EXPECT_EQ(ssGetOutputPortDataType(m->simStruct("top/T"), 0), ssGetOutputPortDataType(m->simStruct("top/U"), 0));
    // A custom type has no stored integer to show, so its samples come through values alone.
    EXPECT_TRUE(m->recorded("top/R")[0].stored.empty());
}

// Each stimulus goes straight into a Recorder at the single hit t=0. The values are real-world
// values and the stored texts are the integers behind them, kept as text because a double cannot
// hold every wide integer.
TEST_F(Lifecycle, StimulusAndRecorderValues) {
    struct Case {
        const char* stimulus;
        std::vector<double> values;
        // Empty for double and single, which have no stored integer.
        std::vector<std::string> stored;
    };
    // Traced: 0.5 * 2^15 = 16384 for sfix16_En15; the ufix70 number is 2^70 - 2^17, the largest
    // double below 2^70; -2^69 / 2^3 = -2^66 for sfix70_En3; -512 / 2^2 = -128, the lowest int8,
    // for sfix8_E2. Complex samples are listed as real and imaginary part in turn, so real input
    // with Complex=true gains a zero after each number.
    const Case cases[] = {
        {"OutType='sfix16_En15' Dims=2 Values=[0.5 -1]", {0.5, -1}, {"16384", "-32768"}},
        {"OutType='ufix70' Stored={'1180591620717411172352'}", {1180591620717411172352.0}, {"1180591620717411172352"}},
        {"OutType='sfix70_En3' Stored={'-590295810358705651712'}",
         {-73786976294838206464.0},
         {"-590295810358705651712"}},
        {"OutType='boolean' Dims=2 Values=[1 0]", {1, 0}, {"1", "0"}},
        {"OutType='single' Dims=2 Values=[0.25 -3]", {0.25, -3}, {}},
        {"Dims=2 Values=[1+2i 3-4i]", {1, 2, 3, -4}, {}},
        {"OutType='int8' Dims=2 Complex=true Values=[5 -6]", {5, 0, -6, 0}, {"5", "0", "-6", "0"}},
        {"OutType='sfix8_E2' Values=-512", {-512}, {"-128"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stimulus);
        auto m = model(std::string("model top FixedStep=1 StopTime=0\nblock top/A Stimulus ") + c.stimulus +
                       "\nblock top/R Recorder\nline top/A:1 -> top/R:1\n");
        m->run();
        // Stops the test here if nothing was recorded, as the next lines index the first sample.
        ASSERT_EQ(m->recorded("top/R").size(), 1u);
        EXPECT_EQ(m->recorded("top/R")[0].values, c.values);
        EXPECT_EQ(m->recorded("top/R")[0].stored, c.stored);
    }
}

// A Recorder reads a container as the engine's blocks do, as a whole: bits
// above the word length that do not extend it make another number. A chunk
// array holds the word in its low bits only.
TEST_F(Lifecycle, TheRecorderReadsWholeContainers) {
    struct Case {
        const char* type;  // [signed, word length]
        // Given in memory order with the lowest byte first: [0 8] is 0x0800 = 2048, and [0 248] is
        // 0xF800, which is -2048 as a signed 16-bit word.
        const char* bytes;
        slhost::WideStorage wide;
        std::string stored;
    };
    // The 40-bit rows show the difference between the storages. The bytes [1 0 0 0 128 0 0 0] make
    // 2^39 + 1 = 549755813889 when all 64 bits count. As a chunk array only the low 40 bits count,
    // bit 39 is then the sign, and the result is 1 - 2^39 = -549755813887.
    const Case cases[] = {
        {"[1 7]", "[240]", slhost::WideStorage::Multiword, "-16"},
        {"[1 7]", "[112]", slhost::WideStorage::Multiword, "112"},  // -16 in 7 bits, not extended
        {"[0 7]", "[240]", slhost::WideStorage::Multiword, "240"},
        {"[1 12]", "[0 8]", slhost::WideStorage::Multiword, "2048"},
        {"[1 12]", "[0 248]", slhost::WideStorage::Multiword, "-2048"},
        {"[1 40]", "[1 0 0 0 128 0 0 0]", slhost::WideStorage::Multiword, "549755813889"},
        {"[1 40]", "[1 0 0 0 128 255 255 255]", slhost::WideStorage::SingleWord, "-549755813887"},
        {"[1 40]", "[1 0 0 0 128 0 0 0]", slhost::WideStorage::ChunkArray, "-549755813887"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.bytes);
        slhost::Options options;
        options.wideStorage = c.wide;
        auto m = model(std::string("model top FixedStep=1 StopTime=0\n"
                                   "block top/W S-Function FunctionName='slraw' Parameters={") +
                           c.type + "," + c.bytes +
                           "}\n"
                           "block top/R Recorder\nline top/W:1 -> top/R:1\n",
                       options);
        m->run();
        ASSERT_EQ(m->recorded("top/R").size(), 1u);
        EXPECT_EQ(m->recorded("top/R")[0].stored, std::vector<std::string>{c.stored});
        // std::stod loses nothing here, as all the expected numbers are far below 2^53 in size.
        EXPECT_EQ(m->recorded("top/R")[0].values, std::vector<double>{std::stod(c.stored)});
    }
}

// Calls the S-function as a plain MEX function, without a model. The module must be loaded first,
// and the arguments are t, x, u and flag, followed by the dialog parameters.
TEST_F(Lifecycle, TheSizesOnlyCallFromMatlab) {
    host.load(SFUNCTION_DIR "/slprobe.mexa64");
    auto call = [this](const char* flag) {
        // The values made here are temporaries that live until the end of this full expression, so
        // the raw pointers from get() are good for the length of the call and must not be kept
        // after it.
        return host.call("slprobe", 1,
                         {host.value("[]").get(), host.value("[]").get(), host.value("[]").get(),
                          host.value(flag).get(), host.value("{[-1 -1], [0 0 2]}").get(), host.value("{[0 0 3]}").get(),
                          host.value("''").get(), host.value("-1").get()});
    };
    mexhost::CallResult r = call("0");
    ASSERT_TRUE(r.ok()) << *r.error;
    const double* sizes = mxGetPr(r.outputs[0].get());
    // The two input ports are -1 and 2 wide, and one dynamic width makes the total -1; the output
    // is 3 wide. The numbers are copied into a vector because the pointer leads into r, which the
    // next call overwrites.
    EXPECT_EQ(std::vector<double>(sizes, sizes + 7), (std::vector<double>{0, 0, 3, -1, 0, 1, 1}));
    r = call("3");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.error, "Only the sizes call (flag 0) of the S-function 'slprobe' can be made here.");
    host.load(SFUNCTION_DIR "/slfaults.mexa64");
    r = host.call("slfaults", 1,
                  {host.value("[]").get(), host.value("[]").get(), host.value("[]").get(), host.value("0").get(),
                   host.value("'sizes'").get(), host.value("0").get()});
    ASSERT_FALSE(r.ok());
    // The same fault inside a model reads 'top/S: bad sizes'. With no model there is no block path
    // to put in front.
    EXPECT_EQ(*r.error, "bad sizes");
}

// The models are compiled in one order and started in the other. Each start must see its own model
// as bdroot, which would fail if the harness went on using the model compiled last.
TEST_F(Lifecycle, TwoModelsInOneProcess) {
    auto one = model("model one FixedStep=1 StopTime=1\nblock one/A S-Function FunctionName='slapi' Parameters={1}\n");
    auto two = model("model two FixedStep=1 StopTime=1\nblock two/A S-Function FunctionName='slapi' Parameters={2}\n");
    one->compile();
    two->compile();
    two->start();
    one->start();
    ASSERT_EQ(lines("two/A start").size(), 1u);
    ASSERT_EQ(lines("one/A start").size(), 1u);
    EXPECT_NE(lines("two/A start")[0].find("bdroot two"), std::string::npos);
    EXPECT_NE(lines("one/A start")[0].find("bdroot one"), std::string::npos);
    EXPECT_EQ(host.currentModel(), nullptr);  // current only around callbacks
}

// A plain TEST with its own host, because the test must destroy the host before the model, which
// the fixture's shared host does not allow.
TEST(Teardown, NoBlockCodeRunsOnceTheHostIsGone) {
    auto host = std::make_unique<mexhost::Host>();
    slhost::Options options;
    options.sfunctionPath = {SFUNCTION_DIR};
    auto m = slhost::parseModel(*host,
                                "model top FixedStep=1 StopTime=5\n"
                                "block top/A S-Function FunctionName='slapi' Parameters={1}\n",
                                options);
    m->compile();
    m->start();
    // The modules are unloaded with the host; terminating the started
    // block now would run code that is no longer there.
    host.reset();
    // The model outlives the host it was parsed with, so its destructor must notice that the host
    // is gone and skip terminate.
    m.reset();
    // There is nothing left to compare: the test passes if the line above returns without a crash.
    SUCCEED();
}

// The counterpart of the test above: with the host still alive, destroying a started model must
// call terminate. No step was taken, hence t=0 and no output calls.
TEST_F(Lifecycle, AModelDestroyedWhileStartedTerminatesItsBlocks) {
    auto m = model("model top FixedStep=1 StopTime=5\nblock top/A S-Function FunctionName='slapi' Parameters={1}\n");
    m->compile();
    m->start();
    m.reset();
    EXPECT_EQ(lines("top/A terminate"), (std::vector<std::string>{"top/A terminate t=0 outputs 0"}));
}

}  // namespace
