// Root of the folder's exception kinds. The generation driver catches it and
// shows getErrorMessage to the user ("Error during ALU Folding of model ...").
// Thrown and caught by value and reference, never deleted through a base
// pointer.
#pragma once

#include <string>

namespace fsdk {
class Model;
}

namespace folder {

class TdmshareException {
public:
    explicit TdmshareException(std::string message) : mModel(nullptr), mMessage(std::move(message)) {}
    TdmshareException(const fsdk::Model* model, std::string message) : mModel(model), mMessage(std::move(message)) {}
    explicit TdmshareException(const fsdk::Model* model) : mModel(model) {}
    TdmshareException(const TdmshareException&) = default;
    TdmshareException& operator=(const TdmshareException&) = default;
    virtual ~TdmshareException() = default;

    // "Error during ALU Folding of model \"<name>\"" when a model is known,
    // followed by ": <message>" when there is a message; the message alone
    // without a model.
    virtual std::string getErrorMessage() const;

    const fsdk::Model* model() const { return mModel; }
    const std::string& message() const { return mMessage; }

private:
    const fsdk::Model* mModel;
    std::string mMessage;
};

// The machine programmer finds no programming of the ROMs that serves the
// schedule. (The schedulers' kind, ImpossibleScheduleException, sits with
// them.)
class ImpossibleToProgramException : public TdmshareException {
public:
    // What could not be programmed.
    enum FailureReason {
        // A timestep beyond a ROM's words.
        ROM_TOO_SHORT = 0,
        // Two values for one ROM word.
        CONFLICTING_ROM_VALUES = 1,
        // More timesteps than a sample period leaves room for.
        PROGRAM_TOO_LONG = 2,
    };

    using TdmshareException::TdmshareException;
    ImpossibleToProgramException(std::string message, FailureReason reason)
        : TdmshareException(std::move(message)), mFailureReason(reason) {}
    ImpossibleToProgramException(const ImpossibleToProgramException&) = default;
    ImpossibleToProgramException& operator=(const ImpossibleToProgramException&) = default;

    FailureReason getFailureReason() const { return mFailureReason; }

private:
    FailureReason mFailureReason = ROM_TOO_SHORT;
};

}  // namespace folder
