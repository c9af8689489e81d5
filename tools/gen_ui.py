#!/usr/bin/env python3
"""Writes the race screen layouts and their pictures, deterministically:

  assets/Templates/UI/RaceHud.json      the race HUD canvas: position, lap, timers,
                                        countdown, race messages, wrong-way text, fade
                                        image, pause and restart buttons, and (hidden)
                                        the results screen and pause menu templates
  assets/Templates/UI/DemolitionHud.json  the derby HUD canvas: cars left, countdown and
                                        its fading cover, wreck messages, pause button,
                                        and (hidden) the game-over screen and pause menu
  assets/Templates/UI/WaypointArrow.json  the 3D direction arrow (placed under the
                                        player's camera rig)
  assets/Textures/UI/Trophy{Gold,Silver,Bronze}.png  the results cups

The layout is made for 1280x720 and scales with the canvas. Run from anywhere:
python3 tools/gen_ui.py
"""
import math

import uigen
from uigen import image, rect, text, write_json

SS = 4  # supersamples per pixel edge
HUD = "RaceHud"

WHITE = (1, 1, 1, 1)
GOLD = (1.0, 0.82, 0.25, 1)
DIM = (0.75, 0.78, 0.85, 1)
PLATE = (0.04, 0.05, 0.08, 0.55)
PANEL = (0.07, 0.08, 0.12, 0.92)
BUTTON = (0.16, 0.45, 0.85, 1)
BUTTON_DARK = (0.22, 0.24, 0.30, 1)


def write_png(rel, width, height, shade):
    uigen.write_png(rel, width, height, shade, SS)


# ---- trophies ---------------------------------------------------------------------


def cup(base_color):
    """A cup: a bowl, two handles, a stem and a stepped base, lit from the upper left."""

    def inside(u, v):
        # Bowl: the lower half of an ellipse under a flat rim, plus the rim band.
        if -0.05 <= v <= 0.72 and (u / 0.56) ** 2 + ((v - 0.72) / 0.77) ** 2 <= 1.0:
            return "bowl"
        if 0.66 <= v <= 0.78 and abs(u) <= 0.62:
            return "rim"
        # Handles: rings either side of the bowl.
        for side in (-1, 1):
            d = math.hypot(u - side * 0.56, v - 0.42)
            if 0.14 <= d <= 0.23 and u * side > 0.5:
                return "handle"
        if -0.45 <= v < 0.0 and abs(u) <= 0.07 + 0.12 * max(0.0, (-0.2 - v) / 0.25):
            return "stem"
        if -0.62 <= v < -0.45 and abs(u) <= 0.3:
            return "base"
        if -0.82 <= v < -0.62 and abs(u) <= 0.44:
            return "plinth"
        return None

    def shade(u, v):
        part = inside(u, v)
        if part is None:
            return (0, 0, 0, 0)
        r, g, b = base_color
        if part == "plinth":
            k = 0.35
        else:
            # Round shading across the width, brighter to the upper left, with a highlight.
            k = 0.75 + 0.35 * (-u) * 0.9 + 0.1 * v
            if part == "bowl" and abs(u + 0.24) < 0.06 and 0.15 < v < 0.6:
                k = 1.55
            if part == "rim":
                k += 0.1
        return (min(1.0, r * k), min(1.0, g * k), min(1.0, b * k), 1.0)

    return shade


def textures():
    for name, color in (("Gold", (1.0, 0.76, 0.18)), ("Silver", (0.78, 0.80, 0.84)), ("Bronze", (0.80, 0.50, 0.26))):
        write_png(f"Textures/UI/Trophy{name}.png", 96, 96, cup(color))


# ---- layout helpers ----------------------------------------------------------------


def stretch(margins=(0, 0, 0, 0)):
    left, bottom, right, top = margins
    return {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [(left - right) / 2, (bottom - top) / 2], "sizeDelta": [-(left + right), -(bottom + top)]}


def node(name, *components, children=None, active=True):
    n = {"name": name, "components": list(components)}
    if not active:
        n["active"] = False
    if children:
        n["children"] = children
    return n


def label(name, r, s, size, color=WHITE, align="MiddleCenter"):
    return node(name, r, text(s, size, color, align))


def button(name, r, caption, color=BUTTON, size=28):
    return node(name, r, image(color, hit=True), {"type": "UIButton"},
                children=[label("Label", stretch(), caption, size)])


# ---- the race panel ----------------------------------------------------------------

TOP_LEFT, TOP_RIGHT, TOP, CENTRE = (0, 1), (1, 1), (0.5, 1), (0.5, 0.5)


def screen(name, changes=True):
    """Names the screen in the run report's `screen` lines (again as its texts change)."""
    return {"type": "ScreenReport", "screenName": name, "reportChanges": changes}


def photo_button(r):
    """Opens photo mode over the screen it stands on."""
    b = button("Photo", r, "拍照", BUTTON_DARK, 24)
    b["components"].append({"type": "UIPhotoModeInit"})
    return b


def race_panel():
    p = f"{HUD}/RacePanel"
    left = node("Standing", rect(TOP_LEFT, (20, -20), (260, 100), (0, 1)), image(PLATE), children=[
        label("Position", rect(TOP_LEFT, (16, -8), (240, 50), (0, 1)), "位置 1/4", 38, WHITE, "MiddleLeft"),
        label("Lap", rect(TOP_LEFT, (16, -56), (240, 36), (0, 1)), "圈数 1/3", 28, DIM, "MiddleLeft"),
    ])
    right = node("Timers", rect(TOP_RIGHT, (-20, -20), (300, 118), (1, 1)), image(PLATE), children=[
        label("Current", rect(TOP_RIGHT, (-16, -8), (280, 36), (1, 1)), "当前 00:00:00", 26, WHITE, "MiddleRight"),
        label("Last", rect(TOP_RIGHT, (-16, -78), (280, 32), (1, 1)), "", 22, DIM, "MiddleRight"),
        label("Total", rect(TOP_RIGHT, (-16, -44), (280, 32), (1, 1)), "总共 00:00:00", 22, DIM, "MiddleRight"),
    ])
    buttons = [
        button("Pause", rect(TOP, (-70, -20), (120, 52), (0.5, 1)), "暂停", BUTTON_DARK, 24),
        button("Restart", rect(TOP, (70, -20), (120, 52), (0.5, 1)), "重来", BUTTON_DARK, 24),
        photo_button(rect(TOP, (210, -20), (120, 52), (0.5, 1))),
    ]
    middle = [
        label("Countdown", rect(CENTRE, (0, 60), (600, 200)), "", 150, GOLD),
        label("RaceInfo", rect(TOP, (0, -150), (900, 50), (0.5, 1)), "", 34, WHITE),
        node("WrongWay", rect(CENTRE, (0, 170), (600, 70)), text("", 52, (1.0, 0.25, 0.2, 1)),
             {"type": "TextAlpha", "fadeSpeed": 3}),
    ]
    refs = {
        "oRacePanel": p,
        "txtPosition": f"{p}/Standing/Position",
        "txtLap": f"{p}/Standing/Lap",
        "txtTimerCurrent": f"{p}/Timers/Current",
        "txtTimerLast": f"{p}/Timers/Last",
        "txtTimerTotal": f"{p}/Timers/Total",
        "txtCountdown": f"{p}/Countdown",
        "txtRaceInfo": f"{p}/RaceInfo",
        "txtWrongDirection": f"{p}/WrongWay",
        "btnPause": f"{p}/Pause",
        "btnRestart": f"{p}/Restart",
    }
    return node("RacePanel", stretch(), screen("RaceHud", changes=False),
                children=[left, right] + buttons + middle), refs


# ---- the results screen ------------------------------------------------------------


def ranking_row(rk):
    r = f"{rk}/Row"
    return node("Row", rect(TOP, (0, -44), (560, 42), (0.5, 1)), {"type": "UIRankingRank",
                "txtRank": f"{r}/Rank", "txtName": f"{r}/Name", "txtNameCar": f"{r}/Car",
                "txtStatus": f"{r}/Status", "imgBorder": f"{r}/Border"}, children=[
        node("Back", stretch(), image((1, 1, 1, 0.06))),
        node("Border", stretch(), image((1.0, 0.8, 0.2, 0.30)), active=False),
        label("Rank", rect((0, 0.5), (10, 0), (40, 40), (0, 0.5)), "1", 26, GOLD),
        label("Name", rect((0, 0.5), (56, 0), (200, 40), (0, 0.5)), "", 24, WHITE, "MiddleLeft"),
        label("Car", rect((0, 0.5), (262, 0), (130, 40), (0, 0.5)), "", 20, DIM, "MiddleLeft"),
        label("Status", rect((1, 0.5), (-10, 0), (170, 40), (1, 0.5)), "", 20, WHITE, "MiddleRight"),
    ])


def ranking_path(p):
    return f"{p}/Panel/Ranking"


def results(hud=HUD, name="RaceCompleted", title="内圈 比赛", with_time=True):
    p = f"{hud}/{name}"
    rk = ranking_path(p)
    header = node("Header", rect(TOP, (0, 0), (560, 40), (0.5, 1)), children=[
        label("Rank", rect((0, 0.5), (10, 0), (40, 36), (0, 0.5)), "名次", 18, DIM),
        label("Name", rect((0, 0.5), (56, 0), (200, 36), (0, 0.5)), "车手", 18, DIM, "MiddleLeft"),
        label("Car", rect((0, 0.5), (262, 0), (130, 36), (0, 0.5)), "赛车", 18, DIM, "MiddleLeft"),
        label("Status", rect((1, 0.5), (-10, 0), (170, 36), (1, 0.5)), "成绩", 18, DIM, "MiddleRight"),
    ])
    ranking = node("Ranking", rect((1, 1), (-30, -110), (560, 420), (1, 1)),
                   {"type": "UIRanking", "rankPrefab": f"{rk}/Row", "rowSpacing": 46},
                   children=[header, ranking_row(rk)])
    summary = node("Summary", rect((0, 1), (30, -110), (380, 330), (0, 1)), image((1, 1, 1, 0.05)), children=[
        label("Place", rect(TOP, (-60, -20), (160, 110), (0.5, 1)), "1.", 96, GOLD),
        node("Trophy", rect(TOP, (95, -25), (100, 100), (0.5, 1)), image(WHITE, "Textures/UI/TrophyGold")),
    ] + ([
        label("TimeLabel", rect(TOP, (-90, -160), (160, 40), (0.5, 1)), "时间", 24, DIM, "MiddleLeft"),
        label("Time", rect(TOP, (60, -160), (200, 40), (0.5, 1)), "00:00:00", 28, WHITE, "MiddleRight"),
    ] if with_time else []) + [
        label("RewardLabel", rect(TOP, (-90, -215), (160, 40), (0.5, 1)), "奖励", 24, DIM, "MiddleLeft"),
        label("Reward", rect(TOP, (60, -215), (200, 40), (0.5, 1)), "0", 28, GOLD, "MiddleRight"),
        label("MoneyLabel", rect(TOP, (-90, -270), (160, 40), (0.5, 1)), "金币", 24, DIM, "MiddleLeft"),
        node("Money", rect(TOP, (60, -270), (200, 40), (0.5, 1)), text("0", 28, WHITE, "MiddleRight"),
             {"type": "UITextCounter", "countTimeMin": 0.5, "countTimeMax": 2, "sizeChange": [1.15, 1.15, 1.15],
              "sizeRevertSpeed": 2,
              "sizeCurve": {"keys": [{"time": 0, "value": 1, "inTangent": 0, "outTangent": 0},
                                     {"time": 1, "value": 0, "inTangent": 0, "outTangent": 0}]}}),
    ])
    buttons = [
        # The replay button sits apart on the left; it is hidden while there is no replay screen.
        button("Replay", rect((0, 0), (30, 40), (180, 64), (0, 0)), "回放", BUTTON_DARK),
        button("SaveReplay", rect((0, 0), (30, 112), (180, 52), (0, 0)), "保存回放", BUTTON_DARK, 22),
        button("Restart", rect((0.5, 0), (-120, 40), (220, 64), (0.5, 0)), "再来一次"),
        button("Back", rect((0.5, 0), (120, 40), (220, 64), (0.5, 0)), "返回", BUTTON_DARK),
        photo_button(rect((1, 0), (-30, 40), (150, 64), (1, 0))),
    ]
    panel = node("Panel", rect(CENTRE, (0, 0), (1040, 640)), image(PANEL), children=[
        label("Title", rect(TOP, (0, -14), (900, 84), (0.5, 1)), title, 30, WHITE),
        summary, ranking] + buttons)
    refs = {
        "type": "UIGameOver",
        "txtGameModeTrack": f"{p}/Panel/Title",
        "txtPlace": f"{p}/Panel/Summary/Place",
    }
    if with_time:
        refs["txtTime"] = f"{p}/Panel/Summary/Time"
    refs.update({
        "txtReward": f"{p}/Panel/Summary/Reward",
        "txtMoney": f"{p}/Panel/Summary/Money",
        "imgTrophy": f"{p}/Panel/Summary/Trophy",
        "trophies": ["Textures/UI/TrophyGold", "Textures/UI/TrophySilver", "Textures/UI/TrophyBronze"],
        "ranking": rk,
        "btnReplay": f"{p}/Panel/Replay",
        "btnSaveReplay": f"{p}/Panel/SaveReplay",
        "replayPrefab": f"{hud}/ReplayScreen",
        "btnRestart": f"{p}/Panel/Restart",
        "btnMainMenu": f"{p}/Panel/Back",
    })
    # Its counters and standings move for a while: reported when shown and once they settle.
    report = {"type": "ScreenReport", "screenName": name, "reportChanges": False, "reportSettled": True}
    return node(name, stretch(), image((0, 0, 0, 0.45), hit=True), refs, report, children=[panel], active=False)


# ---- the replay screen -------------------------------------------------------------

REPLAY_SPEEDS = (("倒放", -1), ("1x", 1), ("2x", 2), ("4x", 4))


def replay_screen(hud=HUD):
    p = f"{hud}/ReplayScreen"
    bar = node("Timeline", {"type": "UIRect", "anchorMin": [0.05, 0], "anchorMax": [0.95, 0], "pivot": [0.5, 0],
                            "anchoredPosition": [0, 96], "sizeDelta": [0, 28]},
               image((1, 1, 1, 0.18), hit=True), children=[
                   node("Fill", stretch(), {"type": "UIImage", "color": list(GOLD), "raycastTarget": False,
                                            "fillMethod": "Horizontal", "fillAmount": 0}),
               ])
    buttons = []
    x = -330
    for caption, _speed in REPLAY_SPEEDS:
        buttons.append(button(f"Speed{_speed}", rect((0.5, 0), (x, 24), (110, 56), (0.5, 0)), caption, BUTTON_DARK, 24))
        x += 125
    buttons.append(button("Pause", rect((0.5, 0), (x + 10, 24), (130, 56), (0.5, 0)), "暂停", BUTTON, 24))
    buttons.append(button("Exit", rect((1, 0), (-30, 24), (130, 56), (1, 0)), "返回", BUTTON_DARK, 24))
    children = [
        node("Title", rect(TOP_LEFT, (20, -20), (220, 60), (0, 1)), image(PLATE), children=[
            label("Text", stretch(), "回放", 34, WHITE)]),
        label("Speed", rect(TOP_RIGHT, (-20, -20), (160, 60), (1, 1)), "1x", 34, GOLD, "MiddleRight"),
        bar] + buttons + [
        # Last, so it covers the screen while it fades away.
        node("Fade", stretch(), image((0, 0, 0, 0))),
    ]
    return node("ReplayScreen", stretch(), {
        "type": "UIReplay",
        "imgProgressBar": f"{p}/Timeline/Fill",
        "inputRect": f"{p}/Timeline",
        "imgFadeIn": f"{p}/Fade",
        "btnPause": f"{p}/Pause",
        "btnExit": f"{p}/Exit",
        "speedButtons": [f"{p}/Speed{speed}" for _c, speed in REPLAY_SPEEDS],
        "speeds": [speed for _c, speed in REPLAY_SPEEDS],
        "txtSpeed": f"{p}/Speed",
    }, children=children, active=False)


# ---- photo mode ------------------------------------------------------------------

PHOTO = "Canvas_PhotoMode"


def photo_mode():
    p = PHOTO
    cams = [("Wide", 60), ("Tele", 30)]
    bar = node("Controls", rect((0.5, 0), (0, 20), (1220, 76), (0.5, 0)), image(PLATE), children=[
        button("Exit", rect((0, 0.5), (12, 0), (120, 56), (0, 0.5)), "退出", BUTTON_DARK, 24),
        button("Cam0", rect((0, 0.5), (150, 0), (120, 56), (0, 0.5)), "广角", BUTTON_DARK, 24),
        button("Cam1", rect((0, 0.5), (282, 0), (120, 56), (0, 0.5)), "长焦", BUTTON_DARK, 24),
        node("Ortho", rect((0, 0.5), (414, 0), (150, 56), (0, 0.5)), image(BUTTON_DARK, hit=True),
             {"type": "UIToggle", "checkGraphic": f"{p}/Controls/Ortho/Check"}, children=[
                 node("Check", rect((0, 0.5), (10, 0), (28, 28), (0, 0.5)), image(GOLD)),
                 label("Label", rect((0, 0.5), (46, 0), (100, 56), (0, 0.5)), "正交", 24, WHITE, "MiddleLeft"),
             ]),
        slider("Height", rect((0, 0.5), (600, 0), (220, 40), (0, 0.5)), "高度"),
        slider("Roll", rect((0, 0.5), (850, 0), (220, 40), (0, 0.5)), "倾斜"),
        button("Shutter", rect((1, 0.5), (-12, 0), (120, 56), (1, 0.5)), "拍照", BUTTON, 26),
    ])
    loading = node("Loading", rect(CENTRE, (0, 0), (320, 90)), image(PANEL), children=[
        label("Text", stretch(), "保存中…", 34, WHITE)], active=False)
    status = label("Status", rect(TOP, (0, -20), (1000, 50), (0.5, 1)), "", 28, WHITE)
    rig = {"name": "PhotoRig", "components": [{"type": "PhotoModeCameraControls", "pm": p, "distance": 8,
                                               "height": 4, "minMaxHeight": [-0.5, 12], "minMaxDistance": [2, 25],
                                               "swipeSensitivity": [0.3, 0.6], "pinchSensitivity": 1.0,
                                               "sldHeight": f"{p}/Controls/Height", "sldRoll": f"{p}/Controls/Roll"}],
           "children": [{"name": name, "tag": "MainCamera", "active": i == 0,
                         "components": [{"type": "Camera", "fieldOfView": fov, "nearClip": 0.1, "farClip": 3000,
                                         "orthographicSize": 4, "depth": 5}]}
                        for i, (name, fov) in enumerate(cams)]}
    return {
        "name": PHOTO,
        "components": [{"type": "UICanvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5,
                        "sortingOrder": 40},
                       {"type": "UIPhotoMode", "pnlControls": f"{p}/Controls", "imgLoading": f"{p}/Loading",
                        "canvas": p, "photoCams": [f"{p}/PhotoRig/{name}" for name, _ in cams],
                        "btnExit": f"{p}/Controls/Exit", "btnShutter": f"{p}/Controls/Shutter",
                        "cameraButtons": [f"{p}/Controls/Cam0", f"{p}/Controls/Cam1"],
                        "tglOrtho": f"{p}/Controls/Ortho", "txtStatus": f"{p}/Status"}],
        "children": [bar, loading, status, rig],
    }


def slider(name, r, caption):
    base = f"{PHOTO}/Controls/{name}"
    return node(name, r, {"type": "UISlider", "fillRect": f"{base}/Track/Fill", "handleRect": f"{base}/Track/Handle"},
                children=[
                    label("Label", rect((0, 0.5), (0, 0), (70, 40), (0, 0.5)), caption, 22, DIM, "MiddleLeft"),
                    node("Track", {"type": "UIRect", "anchorMin": [0.35, 0.35], "anchorMax": [1, 0.65],
                                   "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
                         image((1, 1, 1, 0.2), hit=True), children=[
                             node("Fill", stretch(), image(GOLD)),
                             node("Handle", rect((0, 0.5), (0, 0), (14, 30)), image(WHITE)),
                         ]),
                ])


def pause_menu(hud=HUD):
    p = f"{hud}/PauseMenu"
    panel = node("Panel", rect(CENTRE, (0, 0), (420, 400)), image(PANEL), children=[
        label("Title", rect(TOP, (0, -20), (380, 70), (0.5, 1)), "暂停", 44, WHITE),
        button("Resume", rect(TOP, (0, -110), (300, 66), (0.5, 1)), "继续"),
        button("Restart", rect(TOP, (0, -196), (300, 66), (0.5, 1)), "重新开始", BUTTON_DARK),
        button("MainMenu", rect(TOP, (0, -282), (300, 66), (0.5, 1)), "主菜单", BUTTON_DARK),
    ])
    return node("PauseMenu", stretch(), image((0, 0, 0, 0.5), hit=True), screen("Pause"), {
        "type": "UIPause",
        "btnResume": f"{p}/Panel/Resume",
        "btnRestart": f"{p}/Panel/Restart",
        "btnMainMenu": f"{p}/Panel/MainMenu",
    }, children=[panel], active=False)


def race_hud():
    panel, refs = race_panel()
    refs.update({
        "imgFadeIn": f"{HUD}/Fade",
        "oRaceCompleted": f"{HUD}/RaceCompleted",
        "menuPaused": f"{HUD}/PauseMenu",
    })
    hud = {"type": "UIRacingMode"}
    hud.update(refs)
    fade = node("Fade", stretch(), image((0, 0, 0, 1)))
    return {
        "name": HUD,
        "components": [{"type": "UICanvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5,
                        "sortingOrder": 20}, hud],
        # The fade is last so it covers everything; the hidden templates are copied in
        # front of it only when needed.
        "children": [panel, results(), pause_menu(), replay_screen(), fade],
    }


DERBY_HUD = "DemolitionHud"


def derby_hud():
    g = f"{DERBY_HUD}/InGame"
    feed = f"{g}/Feed"
    ingame = node("InGame", stretch(), screen("DerbyHud", changes=False), children=[
        node("CarsLeft", rect(TOP_LEFT, (20, -20), (300, 64), (0, 1)), image(PLATE), children=[
            label("Text", rect(TOP_LEFT, (16, -8), (280, 48), (0, 1)), "剩余车辆: 4", 32, WHITE, "MiddleLeft"),
        ]),
        button("Pause", rect(TOP, (0, -20), (120, 52), (0.5, 1)), "暂停", BUTTON_DARK, 24),
        # Health markers over the computer cars, each a copy of the hidden one.
        node("HealthMarkers", stretch(), {"type": "UIHealthAI", "canvasRT": DERBY_HUD,
                                          "indicatorPrefab": f"{g}/HealthMarkers/Marker", "indicatorOffset": [0, 2.2, 0]},
             children=[node("Marker", rect(CENTRE, (0, 0), (46, 8)), image((0, 1, 0, 0.9)), active=False)]),
        # Wreck messages stack downwards from the top right.
        node("Feed", stretch(), {"type": "UIMessageFeed", "prefabObject": f"{feed}/Message"}, children=[
            node("Message", rect(TOP_RIGHT, (-20, -20), (420, 36), (1, 1)), text("", 26, WHITE, "MiddleRight"),
                 {"type": "UIFadeGroup"}),
        ]),
    ])
    hud = {
        "type": "UIDemolitionMode",
        "txtCarsLeft": f"{g}/CarsLeft/Text",
        "txtCountdown": f"{DERBY_HUD}/Cover/Countdown",
        "imgCountdown": f"{DERBY_HUD}/Cover",
        "btnPause": f"{g}/Pause",
        "menuIngame": g,
        "menuGameOver": f"{DERBY_HUD}/GameOver",
        "menuPaused": f"{DERBY_HUD}/PauseMenu",
    }
    return {
        "name": DERBY_HUD,
        "components": [{"type": "UICanvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5,
                        "sortingOrder": 20}, hud],
        # The cover is last so it hides the arena until it fades; the countdown is on it and
        # goes with it. The hidden templates are copied in front of it only when needed.
        "children": [ingame, results(DERBY_HUD, "GameOver", "破坏", with_time=False), pause_menu(DERBY_HUD),
                     replay_screen(DERBY_HUD),
                     node("Cover", stretch(), image((0, 0, 0, 1)), children=[
                         label("Countdown", rect(CENTRE, (0, 60), (600, 200)), "", 150, GOLD)])],
    }


def waypoint_arrow():
    """A flat arrow lying on the road plane: a shaft and two angled head bars."""
    mat = "Materials/UI/WaypointArrow"
    bar = lambda name, pos, euler, scale: {  # noqa: E731
        "name": name, "position": list(pos), "euler": list(euler), "scale": list(scale),
        "components": [{"type": "MeshRenderer", "mesh": "Meshes/Cube", "materials": [mat], "castShadows": False}]}
    return {
        "name": "WaypointArrow",
        "children": [
            bar("Shaft", (0, 0, -0.08), (0, 0, 0), (0.16, 0.05, 0.6)),
            # The two head bars meet at the tip, 0.34 m ahead of the centre.
            bar("HeadLeft", (-0.13, 0, 0.21), (0, 45, 0), (0.14, 0.05, 0.42)),
            bar("HeadRight", (0.13, 0, 0.21), (0, -45, 0), (0.14, 0.05, 0.42)),
        ],
    }


def main():
    textures()
    write_json("Templates/UI/RaceHud.json", race_hud())
    write_json("Templates/UI/DemolitionHud.json", derby_hud())
    write_json("Templates/UI/WaypointArrow.json", waypoint_arrow())
    write_json(f"Templates/UI/{PHOTO}.json", photo_mode())
    write_json("Materials/UI/WaypointArrow.mat.json", {"shader": "Unlit", "colors": {"_Color": [1.0, 0.78, 0.1, 1.0]}})


if __name__ == "__main__":
    main()
