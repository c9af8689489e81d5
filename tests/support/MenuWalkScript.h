#pragma once
// A player's first session as an input script: agree to the consent, take the daily gift,
// watch two videos, buy the cheapest locked car (the van, 3500), its upgrade level 1 (1500)
// and colour 3 (300), then back out to the exit prompt.

namespace testsupport {

// Times count from the start of the run; the consent, notice (3 s) and loading come first.
inline constexpr const char* kFirstSessionWalk = R"({"t": 0.5, "click": "同意"}
{"t": 6.0, "click": "每日礼包"}
{"t": 6.5, "click": "看视频领金币"}
{"t": 12.5, "click": "看视频领金币"}
{"t": 18.5, "click": "车库"}
{"t": 19.0, "click": ">"}
{"t": 19.5, "click": ">"}
{"t": 20.0, "click": "3500"}
{"t": 20.5, "click": "改装"}
{"t": 21.0, "click": "升级"}
{"t": 21.5, "click": "MenuUI/Customize/Body/Upgrades/Level1"}
{"t": 22.0, "click": "颜色"}
{"t": 22.5, "click": "MenuUI/Customize/Body/Colors/Grid/Element3/Swatch"}
{"t": 23.0, "click": "确定"}
{"t": 23.2, "click": "没有这个按钮"}
{"t": 23.5, "key": "Escape"}
{"t": 24.0, "key": "Escape"}
{"t": 24.5, "key": "Escape"}
)";

}  // namespace testsupport
