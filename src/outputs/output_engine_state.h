#pragma once

#include "model/enum_traits.h"

namespace tavorin {

// How an output is doing, as its engine reports it.
enum class OutputEngineState { stopped, starting, running, error };

template <>
struct EnumTraits<OutputEngineState> {
    using Raw = std::string_view;
    static constexpr std::array<std::pair<OutputEngineState, Raw>, 4> cases{{
        {OutputEngineState::stopped, "stopped"},
        {OutputEngineState::starting, "starting"},
        {OutputEngineState::running, "running"},
        {OutputEngineState::error, "error"},
    }};
};

}  // namespace tavorin
