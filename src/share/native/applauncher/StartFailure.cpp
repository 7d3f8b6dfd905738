// StartFailure.cpp - finding the description of a failed start in a raised error.
#include "StartFailure.h"

std::optional<StartFailure> findStartFailure(const std::exception& error) {
    try {
        std::rethrow_if_nested(error);
    } catch (const StartFailure& failure) {
        return failure;
    } catch (const std::exception& nested) {
        return findStartFailure(nested);
    } catch (...) {
        // Nothing of ours.
    }
    return std::nullopt;
}

std::optional<StartFailure> findStartFailure(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const StartFailure& failure) {
        return failure;
    } catch (const std::exception& raised) {
        return findStartFailure(raised);
    } catch (...) {
        // Nothing of ours.
    }
    return std::nullopt;
}
