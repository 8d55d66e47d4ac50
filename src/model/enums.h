#pragma once

#include "model/enum_traits.h"

#include <QString>

namespace tavorin {

enum class Rotation { r0, r90, r180, r270 };
enum class CanvasScreenMode { single, grouped, edgeBlend };
enum class MeasurementUnit { meters, feet };
enum class SourceType { syphon, ndi, camera, placeholder, decklink };
enum class OutputType { ndiOutput, syphonOutput, sdiOutput, nativeOutput };
enum class PlaceholderStyle {
    colorBars,
    checker,
    image,
    smpte,
    gradient,
    crosshatch,
    solidWhite,
    solidBlack,
    solidRed,
    solidGreen,
    solidBlue,
    resolution,
    wallTest,
};

template <>
struct EnumTraits<Rotation> {
    using Raw = int;
    static constexpr std::array<std::pair<Rotation, Raw>, 4> cases{{
        {Rotation::r0, 0},
        {Rotation::r90, 90},
        {Rotation::r180, 180},
        {Rotation::r270, 270},
    }};
};

template <>
struct EnumTraits<CanvasScreenMode> {
    using Raw = std::string_view;
    static constexpr std::array<std::pair<CanvasScreenMode, Raw>, 3> cases{{
        {CanvasScreenMode::single, "single"},
        {CanvasScreenMode::grouped, "grouped"},
        {CanvasScreenMode::edgeBlend, "edgeBlend"},
    }};
};

template <>
struct EnumTraits<MeasurementUnit> {
    using Raw = std::string_view;
    static constexpr std::array<std::pair<MeasurementUnit, Raw>, 2> cases{{
        {MeasurementUnit::meters, "meters"},
        {MeasurementUnit::feet, "feet"},
    }};
};

template <>
struct EnumTraits<SourceType> {
    using Raw = std::string_view;
    static constexpr std::array<std::pair<SourceType, Raw>, 5> cases{{
        {SourceType::syphon, "syphon"},
        {SourceType::ndi, "ndi"},
        {SourceType::camera, "camera"},
        {SourceType::placeholder, "placeholder"},
        {SourceType::decklink, "decklink"},
    }};
};

template <>
struct EnumTraits<OutputType> {
    using Raw = std::string_view;
    static constexpr std::array<std::pair<OutputType, Raw>, 4> cases{{
        {OutputType::ndiOutput, "ndi_output"},
        {OutputType::syphonOutput, "syphon_output"},
        {OutputType::sdiOutput, "sdi_output"},
        {OutputType::nativeOutput, "native_output"},
    }};
};

template <>
struct EnumTraits<PlaceholderStyle> {
    using Raw = std::string_view;
    static constexpr std::array<std::pair<PlaceholderStyle, Raw>, 13> cases{{
        {PlaceholderStyle::colorBars, "color_bars"},
        {PlaceholderStyle::checker, "checker"},
        {PlaceholderStyle::image, "image"},
        {PlaceholderStyle::smpte, "smpte_bars"},
        {PlaceholderStyle::gradient, "gradient"},
        {PlaceholderStyle::crosshatch, "crosshatch"},
        {PlaceholderStyle::solidWhite, "solid_white"},
        {PlaceholderStyle::solidBlack, "solid_black"},
        {PlaceholderStyle::solidRed, "solid_red"},
        {PlaceholderStyle::solidGreen, "solid_green"},
        {PlaceholderStyle::solidBlue, "solid_blue"},
        {PlaceholderStyle::resolution, "resolution_id"},
        {PlaceholderStyle::wallTest, "wall_test"},
    }};
};

// The label a placeholder style is shown with in pickers, menus and reports.
QString displayLabel(PlaceholderStyle style);

}  // namespace tavorin
