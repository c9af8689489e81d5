#!/usr/bin/env python3
"""Writes the start-up scenes and the shell's screens, deterministically:

  assets/Templates/Utility.json  the application shell: the publisher bridge, the reward
                                 receiver and the loading screen with its bar
  assets/Scenes/Logo.json        the consent panel with the privacy-policy and
                                 user-agreement windows (texts in assets/Company/)
  assets/Scenes/Health.json      the healthy-gaming notice
  assets/Scenes/Loading.json     the loading scene that starts the shell and the main menu
  assets/My/Textrues/<age>.png   the age-rating badges (8, 12, 16)
  assets/Scenes/MainMenu.json    the main menu over the garage: coins and rank, the free
                                 coins, the car screen, the customization tabs, the test
                                 drive, the exit prompt with its promoted game, and the
                                 way into an event: the race track list and race
                                 settings, the derby arena list and difficulty picker,
                                 and the options; the menu's music
  assets/Textures/UI/Tracks/*.png, Arenas/*.png  maps of each track and arena for the lists
  assets/Textures/UI/Diff{Full,Empty}.png         the difficulty steps
  assets/Textures/UI/PromoFallback.png          the exit prompt's picture until a promoted
                                                game's arrives

The layout is made for 1280x720 and scales with the canvas. Run from anywhere:
python3 tools/gen_menus.py
"""
import json
import math
import os

import uigen
from gen_ui import BUTTON, BUTTON_DARK, DIM, GOLD, PANEL, WHITE, button, label, node, stretch
from menu_player import customize_guide, guide_hand_picture, main_menu_guide, name_editor
from uigen import image, rect, text, write_json, write_png

CENTRE, TOP, BOTTOM = (0.5, 0.5), (0.5, 1), (0.5, 0)
BACKDROP = (0.05, 0.07, 0.11, 1)


def canvas(order=0):
    return {"type": "UICanvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": order}


def screen(name=None, changes=True, settled=False):
    c = {"type": "ScreenReport", "reportChanges": changes}
    if settled:
        c["reportSettled"] = True
    if name:
        c["screenName"] = name
    return c


# ---- the loading screen --------------------------------------------------------------


def loading_view(bar_path):
    """Title, caption and a bar whose fill shows how far the load is."""
    return [
        node("Backdrop", stretch(), image(BACKDROP, hit=True)),
        label("Title", rect(CENTRE, (0, 90), (900, 120)), "VAROKETT", 96, GOLD),
        label("Caption", rect(CENTRE, (0, -20), (600, 50)), "加载中…", 30, DIM),
        node("Track", rect(CENTRE, (0, -80), (640, 18)), image((1, 1, 1, 0.15)), children=[
            node("Bar", stretch(), {"type": "UIImage", "color": list(GOLD), "raycastTarget": False,
                                    "fillMethod": "Horizontal", "fillAmount": 0}),
        ]),
    ], bar_path


def utility():
    views, bar = loading_view("Utility/LoadingScreen/Track/Bar")
    return {
        "name": "Utility",
        "components": [
            {"type": "Utility", "store": "Other", "loadingScreen": "Utility/LoadingScreen", "imgLoadingBar": bar},
            # This build reaches no publisher SDK: the game shows the SDK's screens itself.
            {"type": "Constant", "isTest": False, "sChannel": "vivo", "bReward": True},
        ],
        "children": [
            node("RewardNode", {"type": "RewardNode"}),
            node("LoadingScreen", canvas(90), stretch(), screen("Loading"), children=views, active=False),
        ],
    }


def loading_scene():
    views, bar = loading_view("LoadingUI/Track/Bar")
    return {"objects": [
        node("Loading", {"type": "LoadMainMenu", "loadAfter": 1.0, "initUtilityPrefab": True, "imgLoadingBar": bar}),
        node("LoadingUI", canvas(), stretch(), screen("Loading"), children=views),
    ]}


# ---- consent -------------------------------------------------------------------------


def document_window(name, title, kind, close_name):
    p = f"ConsentUI/{name}"
    return node(name, stretch(), image((0, 0, 0, 0.6), hit=True), screen(), children=[
        node("Panel", rect(CENTRE, (0, 0), (1000, 640)), image(PANEL), children=[
            label("Title", rect(TOP, (0, -20), (900, 56), TOP), title, 34, WHITE),
            node("Body", rect(CENTRE, (0, 0), (920, 470)), {"type": "UIText", "text": "", "fontSize": 19,
                 "color": list(WHITE), "alignment": "UpperLeft", "wrap": True, "lineSpacing": 1.15},
                 {"type": "PrivacyPolicy", "Type": kind, "content": f"{p}/Panel/Body"}),
            button(close_name, rect(BOTTOM, (0, 24), (220, 60), BOTTOM), "关闭", BUTTON_DARK),
        ]),
    ], active=False)


def logo_scene():
    p = "ConsentUI"
    panel = node("PrivacyPanel", stretch(), image(BACKDROP, hit=True), screen("Consent"), children=[
        node("Panel", rect(CENTRE, (0, 0), (820, 520)), image(PANEL), children=[
            label("Title", rect(TOP, (0, -24), (760, 60), TOP), "用户协议与隐私政策", 38, GOLD),
            node("Body", rect(TOP, (0, -100), (720, 170), TOP), text(
                "欢迎来到Varokett！我们非常重视您的个人信息和隐私保护。在您开始游戏前，请仔细阅读"
                "《隐私政策》和《用户协议》。点击\u201c同意\u201d即表示您已阅读并同意全部条款；"
                "点击\u201c拒绝\u201d将退出游戏。", 22, WHITE, "UpperLeft", True)),
            button("YSZCBtn", rect(CENTRE, (-180, -50), (300, 56)), "《隐私政策》", BUTTON_DARK, 24),
            button("QDBtn", rect(CENTRE, (180, -50), (300, 56)), "《用户协议》", BUTTON_DARK, 24),
            button("Link", rect(CENTRE, (0, -120), (360, 48)), "在网页中查看协议", BUTTON_DARK, 20),
            button("Refuse", rect(BOTTOM, (-150, 30), (240, 66), BOTTOM), "拒绝", BUTTON_DARK),
            button("Agree", rect(BOTTOM, (150, 30), (240, 66), BOTTOM), "同意"),
        ]),
    ], active=False)
    pp = f"{p}/PrivacyPanel/Panel"
    ui = node(p, canvas(), stretch(), {
        "type": "PrivacyurlPanel",
        "PrivacyPanel": f"{p}/PrivacyPanel",
        "YSZCWindows": f"{p}/YSZCWindows", "YSZCBtn": f"{pp}/YSZCBtn", "CloseYSZ": f"{p}/YSZCWindows/Panel/CloseYSZ",
        "QDWindows": f"{p}/QDWindows", "QDBtn": f"{pp}/QDBtn", "CloseQD": f"{p}/QDWindows/Panel/CloseQD",
        "btnAgree": f"{pp}/Agree", "btnRefuse": f"{pp}/Refuse", "btnAgreementLink": f"{pp}/Link",
        "agreementUrl": "https://varokett.example/agreement",
    }, children=[
        panel,
        document_window("YSZCWindows", "隐私政策", "yinsi", "CloseYSZ"),
        document_window("QDWindows", "用户协议", "xieyi", "CloseQD"),
    ])
    return {"objects": [ui]}


def health_scene():
    notice = node("Notice", stretch(), image(BACKDROP, hit=True), screen("Health"), children=[
        label("Title", rect(CENTRE, (0, 150), (900, 70)), "健康游戏忠告", 48, GOLD),
        label("Line1", rect(CENTRE, (0, 50), (1000, 50)), "抵制不良游戏，拒绝盗版游戏。", 30, WHITE),
        label("Line2", rect(CENTRE, (0, 0), (1000, 50)), "注意自我保护，谨防受骗上当。", 30, WHITE),
        label("Line3", rect(CENTRE, (0, -50), (1000, 50)), "适度游戏益脑，沉迷游戏伤身。", 30, WHITE),
        label("Line4", rect(CENTRE, (0, -100), (1000, 50)), "合理安排时间，享受健康生活。", 30, WHITE),
    ], active=False)
    return {"objects": [
        node("HealthUI", canvas(), stretch(), {"type": "Health", "health": "HealthUI/Notice", "NextScene": "Loading"},
             children=[notice]),
    ]}


# ---- the main menu --------------------------------------------------------------------

M = "MenuUI"
LEFT, RIGHT, TOP_LEFT, TOP_RIGHT = (0, 0.5), (1, 0.5), (0, 1), (1, 1)
FRAME = (1.0, 0.82, 0.25, 1)


def focus(first):
    return {"type": "UIFocusGroup", "firstFocus": first}


def top_bar():
    p = f"{M}/TopBar"
    return node("TopBar", stretch(), screen("Coins", changes=False, settled=True), children=[
        node("Rank", rect(TOP_LEFT, (20, -20), (260, 76), (0, 1)), image((0.04, 0.05, 0.08, 0.6)), children=[
            label("Caption", rect(TOP_LEFT, (14, -6), (90, 34), (0, 1)), "等级", 22, DIM, "MiddleLeft"),
            label("Value", rect(TOP_LEFT, (100, -4), (140, 38), (0, 1)), "0", 30, GOLD, "MiddleLeft"),
            node("Track", rect((0.5, 0), (0, 14), (230, 10), (0.5, 0)), image((1, 1, 1, 0.15)), children=[
                node("Progress", stretch(), {"type": "UIImage", "color": list(GOLD), "raycastTarget": False,
                                              "fillMethod": "Horizontal", "fillAmount": 0}),
            ]),
        ]),
        node("Coins", rect(TOP_RIGHT, (-20, -20), (300, 60), (1, 1)), image((0.04, 0.05, 0.08, 0.6)), children=[
            label("Caption", rect(LEFT, (16, 0), (90, 40), (0, 0.5)), "金币", 24, DIM, "MiddleLeft"),
            node("Value", rect(RIGHT, (-16, 0), (190, 44), (1, 0.5)), text("0", 32, GOLD, "MiddleRight"),
                 {"type": "UITextCounter", "countTimeMin": 0.3, "countTimeMax": 1.0}),
        ]),
    ]), {"txtPlayerRank": f"{p}/Rank/Value", "imgPlayerRankProgress": f"{p}/Rank/Track/Progress"}, f"{p}/Coins/Value"


def main_panel():
    p = f"{M}/Main"
    daily = node("Daily", rect(LEFT, (30, 10), (300, 330), (0, 0.5)), image((0.04, 0.05, 0.08, 0.6)), children=[
        label("Title", rect(TOP, (0, -10), (280, 40), TOP), "免费金币", 26, GOLD),
        button("Gift", rect(TOP, (0, -60), (260, 56), TOP), "每日礼包", BUTTON, 24),
        button("Video", rect(TOP, (0, -126), (260, 56), TOP), "看视频领金币", BUTTON, 24),
        label("VideosUsed", rect(TOP, (0, -186), (260, 30), TOP), "0/5", 20, DIM),
        button("Share", rect(TOP, (0, -222), (260, 56), TOP), "分享领金币", BUTTON_DARK, 24),
        label("ComeBack", rect(TOP, (0, -286), (260, 30), TOP), "明天再来!", 22, GOLD),
    ])
    rewards = node("Rewards", rect(TOP_LEFT, (300, -90), (600, 64), (0, 1)), image((0.04, 0.05, 0.08, 0.6)),
                   {"type": "ReWardBtns", "reWardCoinBtn": f"{p}/Rewards/Coins", "reWardCarBtn": f"{p}/Rewards/Car"},
                   children=[
        label("Title", rect(LEFT, (12, 0), (120, 52), (0, 0.5)), "视频福利", 24, GOLD),
        button("Coins", rect(LEFT, (140, 0), (220, 50), (0, 0.5)), "领1500金币", BUTTON, 22),
        button("Car", rect(LEFT, (370, 0), (220, 50), (0, 0.5)), "免费领新车", BUTTON, 22),
    ])
    buttons = [
        button("Play", rect(BOTTOM, (0, 40), (320, 80), BOTTOM), "开始比赛", BUTTON, 34),
        button("Garage", rect(BOTTOM, (-300, 48), (220, 64), BOTTOM), "车库", BUTTON_DARK, 28),
        button("TestDrive", rect(BOTTOM, (300, 48), (220, 64), BOTTOM), "试驾", BUTTON_DARK, 28),
        button("Quit", rect((1, 0), (-30, 40), (150, 56), (1, 0)), "退出", BUTTON_DARK, 24),
        button("Derby", rect(RIGHT, (-30, 10), (280, 90), (1, 0.5)), "撞车大赛", DERBY, 32),
        button("Settings", rect((1, 0), (-30, 110), (150, 56), (1, 0)), "设置", BUTTON_DARK, 24),
    ]
    return node("Main", stretch(), screen("MainMenu"), focus(f"{p}/Play"),
                children=[daily, rewards] + channel_buttons() + buttons), p


# The publisher's buttons, each shown or hidden by the store channel and the age rating:
# (object, caption, kind). The quit button above stands for the exit one.
CHANNEL_BUTTONS = [
    ("Privacy", "隐私政策", "YINSI"),
    ("Service", "客服", "KEFU"),
    ("MoreGames", "更多游戏", "MOREGAME"),
    ("Language", "中/EN", "LANG"),
    ("AgeRating", "适龄提示", "AgeBt"),
]


def channel_buttons():
    row = []
    for i, (name, caption, kind) in enumerate(CHANNEL_BUTTONS):
        b = button(name, rect(LEFT, (i * 126, 0), (118, 44), (0, 0.5)), caption, BUTTON_DARK, 18)
        b["components"].append({"type": "ButtonMgr", "name": kind})
        row.append(b)
    # The age badge, under the coins: its picture for younger ratings, its text for adults.
    badge = node("AgeBadge", rect(TOP_RIGHT, (-20, -92), (72, 72), (1, 1)), image((0, 0, 0, 0), hit=True),
                 {"type": "UIButton"}, {"type": "ButtonMgr", "name": "AGE"},
                 children=[node("img", stretch(), image(WHITE)), label("Text", stretch(), "18+", 26, GOLD)])
    return [node("Channel", rect(TOP_LEFT, (300, -30), (5 * 126, 44), (0, 1)), children=row), badge]


def car_screen():
    p = f"{M}/Cars"
    info = node("CarInfo", rect(TOP, (0, -20), (520, 90), TOP), image((0.04, 0.05, 0.08, 0.6)), children=[
        label("Name", rect(TOP, (0, -6), (500, 50), TOP), "", 36, WHITE),
        label("Index", rect(BOTTOM, (0, 6), (500, 30), BOTTOM), "", 22, DIM),
    ])
    unlock = node("Unlock", rect(BOTTOM, (0, 130), (320, 76), BOTTOM), children=[
        node("Price", stretch(), image(GOLD, hit=True), {"type": "UIButton"}, children=[
            label("Label", rect(LEFT, (16, 0), (110, 60), (0, 0.5)), "购买", 28, (0.1, 0.08, 0.02, 1), "MiddleLeft"),
            label("Cost", rect(RIGHT, (-16, 0), (170, 60), (1, 0.5)), "0", 30, (0.1, 0.08, 0.02, 1), "MiddleRight"),
        ]),
        node("VideoIcon", rect((0, 1), (-8, 8), (70, 30), (0, 0)), image((0.85, 0.2, 0.2, 1)), children=[
            label("Text", stretch(), "视频", 18)], active=False),
    ])
    children = [
        info,
        button("Previous", rect(LEFT, (30, 0), (80, 110), (0, 0.5)), "<", BUTTON_DARK, 48),
        button("Next", rect(RIGHT, (-30, 0), (80, 110), (1, 0.5)), ">", BUTTON_DARK, 48),
        unlock,
        button("Play", rect(BOTTOM, (0, 40), (300, 76), BOTTOM), "开始比赛", BUTTON, 32),
        button("Customize", rect(BOTTOM, (-290, 46), (200, 64), BOTTOM), "改装", BUTTON_DARK, 28),
        button("TestDrive", rect(BOTTOM, (290, 46), (200, 64), BOTTOM), "试驾", BUTTON_DARK, 28),
        button("Back", rect((0, 0), (30, 40), (150, 56), (0, 0)), "返回", BUTTON_DARK, 24),
        button("SkidPreview", rect((1, 0), (-30, 130), (170, 56), (1, 0)), "烧胎", BUTTON_DARK, 24),
        node("Suggestion", rect(CENTRE, (0, 0), (560, 120)), image(PANEL), children=[
            label("Text", stretch(), "更多赛车即将推出，敬请期待!", 26)], active=False),
    ]
    cars = {"type": "UICars", "btnCustomize": f"{p}/Customize", "btnTestDrive": f"{p}/TestDrive",
            "btnUnlock": f"{p}/Unlock/Price", "btnNext": f"{p}/Next", "btnPrevious": f"{p}/Previous",
            "btnSkidPreview": f"{p}/SkidPreview",
            "btnPlay": f"{p}/Play", "carInfo": f"{p}/CarInfo", "unlock": f"{p}/Unlock",
            "unLockVideoIcon": f"{p}/Unlock/VideoIcon", "pnlCarSuggestion": f"{p}/Suggestion",
            "txtCarIndex": f"{p}/CarInfo/Index", "txtCarName": f"{p}/CarInfo/Name", "txtUnlockCost": f"{p}/Unlock/Price/Cost"}
    return node("Cars", stretch(), screen("Cars"), focus(f"{p}/Next"), cars, children=children, active=False), p


def option_element(name, p, with_label=False):
    """One list option: a selection frame, the swatch or picture, a lock and a video mark."""
    children = [
        node("Frame", rect(CENTRE, (0, 0), (92, 92)), image(FRAME), active=False),
        node("Swatch", rect(CENTRE, (0, 0), (80, 80)), image(WHITE, hit=True), {"type": "UIButton"},
             children=[label("Label", stretch(), "", 26, (0.1, 0.1, 0.1, 1))] if with_label else []),
        node("Lock", rect((0.5, 0), (0, 6), (76, 24), (0.5, 0)), image((0, 0, 0, 0.7)), children=[
            label("Text", stretch(), "未解锁", 16)]),
        node("Video", rect((0.5, 1), (0, -6), (60, 22), (0.5, 1)), image((0.85, 0.2, 0.2, 1)), children=[
            label("Text", stretch(), "视频", 14)], active=False),
    ]
    e = f"{p}/{name}"
    return node(name, rect((0, 1), (60, -60), (96, 96)), {
        "type": "UICustomizationElement", "image": f"{e}/Swatch", "locked": f"{e}/Lock", "borderSelected": f"{e}/Frame",
        "videoIcon": f"{e}/Video", "button": f"{e}/Swatch"}, children=children)


def unlock_panel(p, with_image_label=False):
    q = f"{p}/UnlockPanel"
    return node("UnlockPanel", stretch(), image((0, 0, 0, 0.6), hit=True), screen("Unlock"), focus(f"{q}/Box/Confirm"),
                children=[node("Box", rect(CENTRE, (0, 0), (520, 300)), image(PANEL), children=[
                    node("Image", rect(TOP, (0, -30), (90, 90), TOP), image(WHITE)),
                    label("Text", rect(CENTRE, (0, -10), (480, 50)), "", 26),
                    button("Cancel", rect(BOTTOM, (-120, 30), (200, 60), BOTTOM), "取消", BUTTON_DARK),
                    button("Confirm", rect(BOTTOM, (120, 30), (200, 60), BOTTOM), "确定"),
                ])], active=False), {
        "unlockPanel": q, "unlockPanelImage": f"{q}/Box/Image", "unlockPanelText": f"{q}/Box/Text",
        "btnUnlockConfirm": f"{q}/Box/Confirm", "btnUnlockCancel": f"{q}/Box/Cancel"}


def colors_tab(p):
    t = f"{p}/Colors"
    g = f"{t}/Grid"
    parts = []
    for i, (name, caption, part) in enumerate((("Body", "车身", "Body"), ("Decal", "贴花", "Decal"),
                                                ("Windows", "车窗", "Windows"))):
        parts.append(node(name, rect((0, 1), (20 + i * 170, -10), (160, 50), (0, 1)), image(BUTTON_DARK, hit=True),
                          {"type": "UIButton"}, {"type": "UIColorablePartSelect", "colorablePart": part,
                                                 "borderSelected": f"{t}/{name}/Frame"},
                          children=[node("Frame", rect((0.5, 0), (0, 0), (160, 5), (0.5, 0)), image(FRAME)),
                                    label("Label", stretch(), caption, 24)]))
    panel, refs = unlock_panel(t)
    comp = {"type": "UICustomizationColors", "elementPrefab": f"{g}/Element", "elementSpacing": [104, -104],
            "columns": 6, "colorables": [f"{t}/Body", f"{t}/Decal", f"{t}/Windows"]}
    comp.update(refs)
    grid = node("Grid", rect((0, 1), (0, -70), (640, 330), (0, 1)), children=[option_element("Element", g)])
    return node("Colors", stretch(), screen("Colors"), comp, children=parts + [grid, panel], active=False)


def wheels_tab(p):
    t = f"{p}/Wheels"
    g = f"{t}/Grid"
    panel, refs = unlock_panel(t)
    comp = {"type": "UICustomizationWheels", "elementPrefab": f"{g}/Element", "elementSpacing": [104, -104],
            "columns": 6}
    comp.update(refs)
    grid = node("Grid", rect((0, 1), (0, -10), (640, 330), (0, 1)), children=[option_element("Element", g, True)])
    return node("Wheels", stretch(), screen("Wheels"), comp, children=[grid, panel], active=False)


def upgrades_tab(p):
    t = f"{p}/Upgrades"
    levels = []
    for i in range(4):
        e = f"{t}/Level{i}"
        levels.append(node(f"Level{i}", rect((0, 1), (20 + i * 152, -20), (140, 150), (0, 1)), image(BUTTON_DARK, hit=True),
                           {"type": "UIButton"}, {"type": "UIUpgradeElement", "txtCost": f"{e}/Cost",
                                                  "locked": f"{e}/Lock", "selected": f"{e}/Selected",
                                                  "videoIcon": f"{e}/Video", "button": e}, children=[
            node("Selected", rect((0.5, 0), (0, 0), (140, 6), (0.5, 0)), image(FRAME), active=False),
            label("Title", rect(TOP, (0, -30), (130, 40), TOP), f"等级 {i}", 26, WHITE),
            label("Cost", rect(CENTRE, (0, -12), (130, 36)), "", 24, GOLD),
            node("Lock", rect((0.5, 0), (0, 14), (110, 26), (0.5, 0)), image((0, 0, 0, 0.7)), children=[
                label("Text", stretch(), "未解锁", 16)]),
            node("Video", rect((0.5, 1), (0, -4), (56, 22), (0.5, 1)), image((0.85, 0.2, 0.2, 1)), children=[
                label("Text", stretch(), "视频", 14)], active=False),
        ]))
    nitro = node("Nitro", rect((0, 1), (20, -200), (300, 70), (0, 1)), image(BUTTON, hit=True), {"type": "UIButton"},
                 children=[label("Label", rect(LEFT, (16, 0), (120, 60), (0, 0.5)), "氮气加速", 26, WHITE, "MiddleLeft"),
                           label("Cost", rect(RIGHT, (-16, 0), (130, 60), (1, 0.5)), "", 26, GOLD, "MiddleRight")])
    owned = label("NitroOwned", rect((0, 1), (340, -200), (200, 70), (0, 1)), "氮气已购买", 24, GOLD, "MiddleLeft")
    full = label("Full", rect((0, 1), (20, -290), (400, 40), (0, 1)), "已升到满级", 24, GOLD, "MiddleLeft")
    comp = {"type": "UICustomizationUpgrades", "btnNitro": f"{t}/Nitro", "txtNitroCost": f"{t}/Nitro/Cost",
            "nitroUnlocked": f"{t}/NitroOwned", "fullyUpgraded": f"{t}/Full",
            "upgrades": [f"{t}/Level{i}" for i in range(4)]}
    return node("Upgrades", stretch(), screen("Upgrades"), comp, children=levels + [nitro, owned, full], active=False)


def number_tab(p):
    t = f"{p}/Number"
    children = [label("Title", rect((0, 1), (20, -10), (600, 40), (0, 1)), "比赛号码", 28, WHITE, "MiddleLeft")]
    for i in range(3):
        x = 180 + i * 140
        children += [
            button(f"Up{i}", rect((0, 1), (x, -70), (100, 50), (0.5, 1)), "+", BUTTON_DARK, 34),
            node(f"Digit{i}", rect((0, 1), (x, -130), (100, 130), (0.5, 1)), image(WHITE), children=[
                label("Label", stretch(), "0", 80, (0.1, 0.1, 0.1, 1))]),
            button(f"Down{i}", rect((0, 1), (x, -270), (100, 50), (0.5, 1)), "-", BUTTON_DARK, 34),
        ]
    comp = {"type": "UICustomizationPlayer", "digitsUI": [f"{t}/Digit{i}" for i in range(3)],
            "raise": [f"{t}/Up{i}" for i in range(3)], "lower": [f"{t}/Down{i}" for i in range(3)]}
    return node("Number", stretch(), screen("Number"), comp, children=children, active=False)


def customize_screen():
    p = f"{M}/Customize"
    body = f"{p}/Body"
    tabs, bar = [], []
    for i, (name, caption) in enumerate((("Colors", "颜色"), ("Wheels", "轮毂"), ("Upgrades", "升级"),
                                          ("Number", "号码"))):
        bar.append(node(f"Tab{name}", rect((0, 1), (30 + i * 150, -120), (140, 56), (0, 1)), image(BUTTON_DARK, hit=True),
                        {"type": "UIButton"}, children=[
            node("Border", rect((0.5, 0), (0, 0), (140, 5), (0.5, 0)), image(FRAME), active=False),
            label("Label", stretch(), caption, 26)]))
        tabs.append({"tab": f"{body}/{name}", "border": f"{p}/Tab{name}/Border", "button": f"{p}/Tab{name}"})
    body_node = node("Body", rect((0, 1), (30, -190), (660, 400), (0, 1)), image((0.04, 0.05, 0.08, 0.6)), children=[
        colors_tab(body), wheels_tab(body), upgrades_tab(body), number_tab(body)])
    back = button("Back", rect((0, 0), (30, 40), (150, 56), (0, 0)), "返回", BUTTON_DARK, 24)
    return node("Customize", stretch(), screen("Customize"), focus(f"{p}/TabColors"),
                {"type": "UICarCustomization", "tabs": tabs},
                children=bar + [body_node, back, customize_guide(p)], active=False), p


# Each options entry: (row name, caption, saved key, what a change applies, option names,
# the scene's option, the texts saved instead of the index or None).
SETTINGS = [
    ("Steering", "操控", "Steering", "Controls", ["按钮", "方向盘", "重力感应"], 0, None),
    ("Graphics", "画质", "Graphics", "Graphics", ["低", "中", "高"], 1, None),
    ("Sound", "音效", "Sound", "Sound", ["关", "开"], 1, None),
    ("Music", "音乐", "Music", "Music", ["关", "开"], 1, None),
    ("Language", "语言", "lang", "Language", ["中文", "English"], 0, ["zh", "en"]),
]
# The language table's line of each option name shown above.
OPTION_KEYS = {"按钮": "settings_buttons", "方向盘": "settings_wheel", "重力感应": "settings_tilt",
               "低": "settings_low", "中": "settings_medium", "高": "settings_high",
               "关": "settings_off", "开": "settings_on"}


def settings_screen():
    """The options: one row per entry, its value between a left and a right arrow."""
    p = f"{M}/Settings"
    rows, entries = [], []
    for i, (name, caption, key, apply, names, default, values) in enumerate(SETTINGS):
        r = f"{p}/Box/{name}"
        rows.append(node(name, rect(TOP, (0, -100 - i * 76), (640, 64), TOP), image((1, 1, 1, 0.06)), children=[
            label("Caption", rect(LEFT, (20, 0), (180, 56), (0, 0.5)), caption, 28, DIM, "MiddleLeft"),
            button("Left", rect(RIGHT, (-330, 0), (64, 56), (1, 0.5)), "<", BUTTON_DARK, 32),
            # Empty until the screen fills it: the entry writes the option's name.
            label("Value", rect(RIGHT, (-90, 0), (176, 56), (1, 0.5)), "", 28, GOLD),
            button("Right", rect(RIGHT, (-16, 0), (64, 56), (1, 0.5)), ">", BUTTON_DARK, 32),
        ]))
        entry = {"saveId": key, "curOption": default, "optionNames": names, "apply": apply,
                 "optionKeys": [OPTION_KEYS.get(n, "") for n in names],
                 "curOptionText": f"{r}/Value", "btnLeft": f"{r}/Left", "btnRight": f"{r}/Right"}
        if values:
            entry["optionValues"] = values
        entries.append(entry)
    box = node("Box", rect(CENTRE, (0, 10), (700, 120 + 76 * len(SETTINGS))), image(PANEL), children=[
        label("Title", rect(TOP, (0, -20), (600, 56), TOP), "设置", 38, WHITE)] + rows)
    back = button("Back", rect((0, 0), (30, 40), (150, 56), (0, 0)), "返回", BUTTON_DARK, 24)
    # The entries sit on the always-active menu root, so saved choices apply when the menu
    # is made, not when the screen is first opened.
    return node("Settings", stretch(), screen("Settings"), focus(f"{p}/Box/{SETTINGS[0][0]}/Right"),
                children=[box, back], active=False), p, {"type": "UISettings", "settings": entries}


def prompt(name, title, yes, no, report):
    p = f"{M}/{name}"
    return node(name, stretch(), image((0, 0, 0, 0.6), hit=True), screen(report), focus(f"{p}/Box/No"), children=[
        node("Box", rect(CENTRE, (0, 0), (520, 260)), image(PANEL), children=[
            label("Title", rect(TOP, (0, -40), (480, 60), TOP), title, 32),
            button("No", rect(BOTTOM, (-120, 36), (200, 64), BOTTOM), no, BUTTON_DARK),
            button("Yes", rect(BOTTOM, (120, 36), (200, 64), BOTTOM), yes),
        ])], active=False), p


# ---- the way into an event: track lists and settings ---------------------------------

DERBY = (0.78, 0.22, 0.16, 1)
MAP_W, MAP_H = 240, 140
SETTINGS_X = -150  # the settings column sits left of the prizes

# The lists' records: the file the event scene builds the track from (its place in the
# scene's list is the index) and the price in coins (0: free).
RACE_TRACKS = [("Oval", 0), ("Twisty", 0), ("Hills", 1500), ("Town", 3000)]
ARENAS = [("Bowl", 0), ("FigureEight", 1500)]


def read_asset(rel):
    with open(os.path.join(uigen.ROOT, rel + ".json"), encoding="utf-8") as f:
        return json.load(f)


def shown_name(full):
    """The menu shows the Chinese part of a name such as "丘陵长途 Highland Run"."""
    return full.split(" ")[0]


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def route_map(points, width, closed, ground, road, outline):
    """A map of a route seen from above: the road as a band of its width over the ground,
    the start as a white bar. Points are (x, z) in metres."""
    xs, zs = [p[0] for p in points], [p[1] for p in points]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    half_w, half_h = (max(xs) - min(xs)) / 2 + width, (max(zs) - min(zs)) / 2 + width
    scale = 0.9 / max(half_w / 1.0, half_h * MAP_W / MAP_H)  # metres to u; v is stretched by the aspect
    segs = list(zip(points, points[1:] + (points[:1] if closed else [])))
    segs = [((a[0] - cx) * scale, (a[1] - cz) * scale, (b[0] - cx) * scale, (b[1] - cz) * scale) for a, b in segs]
    half_road = max(width * scale / 2, 0.035)  # a long track's road still reads at list size
    start = segs[0]

    def shade(u, v):
        y = v * MAP_H / MAP_W
        d = min(segment_distance(u, y, *s) for s in segs)
        if d <= half_road:
            if math.hypot(u - start[0], y - start[1]) <= half_road * 1.3:
                return (1, 1, 1, 1)
            return road
        if d <= half_road * 1.6:
            return outline
        return ground

    return shade


def track_maps():
    for name, _ in RACE_TRACKS:
        d = read_asset(f"Tracks/{name}")
        pts = [(p["position"][0], p["position"][2]) for p in d["points"]]
        ground = tuple(d.get("groundColor", [0.3, 0.5, 0.25, 1.0]))
        uigen.write_png(f"Textures/UI/Tracks/{name}.png", MAP_W, MAP_H,
                        route_map(pts, max(d.get("width", 12), 14), True, ground, (0.2, 0.2, 0.22, 1), (0.9, 0.9, 0.85, 1)), 2)
    for name, _ in ARENAS:
        d = read_asset(f"Arenas/{name}")
        floor, wall, ground = tuple(d["floorColor"]), tuple(d["wallColor"]), tuple(d["groundColor"])
        if "points" in d:
            pts = [(p["position"][0], p["position"][2]) for p in d["points"]]
            shade = route_map(pts, d["width"], True, ground, floor, wall)
        else:
            rx, rz = d["floorRadii"]
            rim = d["rimWidth"]
            k = 0.9 / max(rx + rim, (rz + rim) * MAP_W / MAP_H)

            def shade(u, v, rx=rx * k, rz=rz * k, rim=rim * k):
                y = v * MAP_H / MAP_W
                r = (u / rx) ** 2 + (y / rz) ** 2
                if r <= 1:
                    return floor
                if (u / (rx + rim)) ** 2 + (y / (rz + rim)) ** 2 <= 1:
                    return wall
                return ground
        uigen.write_png(f"Textures/UI/Arenas/{name}.png", MAP_W, MAP_H, shade, 2)


def star(filled):
    """A five-pointed star, gold when reached, a light outline above the chosen level."""
    def corners(outer):
        pts = []
        for i in range(10):
            a = math.pi / 2 + i * math.pi / 5
            r = outer if i % 2 == 0 else outer * 0.42
            pts.append((r * math.cos(a), r * math.sin(a)))
        return pts

    def inside(u, v, pts):
        hit = False
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            if (ay > v) != (by > v) and u < ax + (v - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit

    outer, inner = corners(0.95), corners(0.72)

    def shade(u, v):
        v += 0.06  # the star's weight sits a little low; centre it
        if not inside(u, v, outer):
            return (0, 0, 0, 0)
        if filled:
            k = 0.9 + 0.15 * v
            return (min(1, GOLD[0] * k), min(1, GOLD[1] * k), min(1, GOLD[2] * k), 1)
        return (1, 1, 1, 0.15) if inside(u, v, inner) else (1, 1, 1, 0.85)

    return shade


def event_textures():
    track_maps()
    uigen.write_png("Textures/UI/DiffFull.png", 64, 64, star(True), 4)
    uigen.write_png("Textures/UI/DiffEmpty.png", 64, 64, star(False), 4)


def track_list_screen(name, title, kind, records, folder):
    """A list of tracks or arenas: one card each (map, name, price with a lock, a video mark
    and the selection frame), the purchase panel, and the back and next buttons."""
    p = f"{M}/{name}"
    lst = f"{p}/List"
    e = f"{lst}/Element"
    card_w, card_h, gap = 270, 230, 20
    count = len(records)
    first_x = -((count - 1) * (card_w + gap)) / 2
    element = node("Element", rect(CENTRE, (first_x, 0), (card_w, card_h)), {
        "type": "UITrackSelectionElement", "locked": f"{e}/Lock", "costUnlock": f"{e}/Lock/Cost",
        "trackName": f"{e}/Card/Name", "image": f"{e}/Card/Map", "borderSelected": f"{e}/Frame",
        "videoIcon": f"{e}/Video", "button": f"{e}/Card"}, children=[
        node("Frame", rect(CENTRE, (0, 0), (card_w + 12, card_h + 12)), image(FRAME), active=False),
        node("Card", stretch(), image(PANEL, hit=True), {"type": "UIButton"}, children=[
            node("Map", rect(TOP, (0, -12), (MAP_W, MAP_H), TOP), image(WHITE)),
            label("Name", rect(BOTTOM, (0, 20), (card_w - 20, 44), BOTTOM), "", 28, WHITE)]),
        node("Lock", rect(TOP, (0, -112), (200, 40), TOP), image((0, 0, 0, 0.75)), children=[
            label("Caption", rect(LEFT, (12, 0), (80, 36), (0, 0.5)), "未解锁", 18, DIM, "MiddleLeft"),
            label("Cost", rect(RIGHT, (-12, 0), (110, 36), (1, 0.5)), "", 24, GOLD, "MiddleRight")]),
        node("Video", rect(TOP_RIGHT, (-6, -6), (60, 26), (1, 1)), image((0.85, 0.2, 0.2, 1)), children=[
            label("Text", stretch(), "视频", 16)], active=False),
    ])
    q = f"{p}/UnlockPanel"
    panel = node("UnlockPanel", stretch(), image((0, 0, 0, 0.6), hit=True), screen("Unlock"), focus(f"{q}/Box/Confirm"),
                 children=[node("Box", rect(CENTRE, (0, 0), (560, 340)), image(PANEL), children=[
                     node("Image", rect(TOP, (0, -24), (MAP_W, MAP_H), TOP), image(WHITE)),
                     label("Text", rect(CENTRE, (0, -30), (520, 50)), "", 26),
                     button("Cancel", rect(BOTTOM, (-120, 30), (200, 60), BOTTOM), "取消", BUTTON_DARK),
                     button("Confirm", rect(BOTTOM, (120, 30), (200, 60), BOTTOM), "确定"),
                 ])], active=False)
    tracks = [{"name": shown_name(read_asset(f"{folder}/{file}")["name"]), "index": i,
               "image": f"Textures/UI/{folder}/{file}", "costUnlock": cost} for i, (file, cost) in enumerate(records)]
    comp = {"type": "UITrackSelection", "trackType": kind, "trackPrefab": e, "elementSpacing": [card_w + gap, 0],
            "trackUnlockPanel": q, "trackUnlockPanelImage": f"{q}/Box/Image", "trackUnlockPanelText": f"{q}/Box/Text",
            "btnUnlockConfirm": f"{q}/Box/Confirm", "btnUnlockCancel": f"{q}/Box/Cancel", "tracks": tracks}
    children = [
        label("Title", rect(TOP, (0, -110), (700, 60), TOP), title, 40, GOLD),
        node("List", rect(CENTRE, (0, 10), (1200, 260)), children=[element]),
        button("Back", rect((0, 0), (30, 40), (150, 56), (0, 0)), "返回", BUTTON_DARK, 24),
        button("Next", rect(BOTTOM, (0, 40), (300, 76), BOTTOM), "下一步", BUTTON, 32),
        panel,
    ]
    return node(name, stretch(), screen(name), focus(f"{p}/Next"), comp, children=children, active=False), p


def difficulty_row(p):
    """Three difficulty steps, each a star over its name; a tap chooses it."""
    steps = []
    for i, caption in enumerate(("简单", "中等", "困难")):
        steps.append(node(f"Level{i}", rect(TOP, (-170 + i * 170, -70), (150, 130), TOP), image(BUTTON_DARK, hit=True),
                          {"type": "UIButton"}, children=[
            node("Star", rect(TOP, (0, -10), (72, 72), TOP), image(WHITE, "Textures/UI/DiffEmpty")),
            label("Label", rect(BOTTOM, (0, 8), (140, 36), BOTTOM), caption, 26)]))
    row = node("Difficulty", rect(TOP, (SETTINGS_X, -170), (560, 210), TOP), children=[
        label("Caption", rect(TOP, (0, 0), (540, 50), TOP), "难度", 28, DIM)] + steps)
    refs = {"imgDifficulties": [f"{p}/Difficulty/Level{i}/Star" for i in range(3)],
            "btnDifficulties": [f"{p}/Difficulty/Level{i}" for i in range(3)],
            "diff": "Textures/UI/DiffFull", "diffEmpty": "Textures/UI/DiffEmpty"}
    return row, refs


def stepper(name, y, caption, value):
    """A caption and a value stepped with < and > either side."""
    return node(name, rect(TOP, (SETTINGS_X, y), (560, 64), TOP), children=[
        label("Caption", rect(LEFT, (0, 0), (150, 60), (0, 0.5)), caption, 28, DIM, "MiddleLeft"),
        button("Previous", rect(LEFT, (160, 0), (64, 60), (0, 0.5)), "<", BUTTON_DARK, 34),
        label("Value", rect(LEFT, (234, 0), (252, 60), (0, 0.5)), value, 30, WHITE),
        button("Next", rect(LEFT, (496, 0), (64, 60), (0, 0.5)), ">", BUTTON_DARK, 34),
    ])


def prize_box(p):
    return node("Prizes", rect(RIGHT, (-40, -20), (320, 250), (1, 0.5)), image((0.04, 0.05, 0.08, 0.7)), children=[
        label("Opponents", rect(TOP, (0, -14), (300, 40), TOP), "", 26, WHITE),
        node("Rewards", rect(TOP, (0, -64), (280, 170), TOP), text("", 26, GOLD, "UpperLeft", True)),
    ]), {"txtOpponents": f"{p}/Prizes/Opponents", "txtRewards": f"{p}/Prizes/Rewards"}


def race_settings_screen():
    p = f"{M}/RaceSettings"
    row, refs = difficulty_row(p)
    prizes, texts = prize_box(p)
    comp = {"type": "UIRaceSettings", "txtRaceType": f"{p}/RaceType/Value", "txtLaps": f"{p}/Laps/Value",
            "btnRaceTypeLeft": f"{p}/RaceType/Previous", "btnRaceTypeRight": f"{p}/RaceType/Next",
            "btnLapsLeft": f"{p}/Laps/Previous", "btnLapsRight": f"{p}/Laps/Next"}
    comp.update(refs)
    comp.update(texts)
    children = [
        label("Title", rect(TOP, (0, -100), (700, 60), TOP), "比赛设置", 40, GOLD),
        node("Backdrop", rect(TOP, (SETTINGS_X, -160), (620, 400), TOP), image((0.04, 0.05, 0.08, 0.7))),
        row,
        stepper("RaceType", -400, "比赛类型", "环赛"),
        stepper("Laps", -480, "圈数", "1"),
        prizes,
        button("Back", rect((0, 0), (30, 40), (150, 56), (0, 0)), "返回", BUTTON_DARK, 24),
        button("Start", rect(BOTTOM, (0, 40), (300, 76), BOTTOM), "开始", BUTTON, 34),
    ]
    return node("RaceSettings", stretch(), screen("RaceSettings"), focus(f"{p}/Start"), comp, children=children,
                active=False), p


def demo_settings_screen():
    p = f"{M}/DemoSettings"
    row, refs = difficulty_row(p)
    prizes, texts = prize_box(p)
    comp = {"type": "UIDemolitionSettings"}
    comp.update(refs)
    comp.update(texts)
    children = [
        label("Title", rect(TOP, (0, -100), (700, 60), TOP), "撞车大赛设置", 40, GOLD),
        node("Backdrop", rect(TOP, (SETTINGS_X, -160), (620, 230), TOP), image((0.04, 0.05, 0.08, 0.7))),
        row,
        prizes,
        button("Back", rect((0, 0), (30, 40), (150, 56), (0, 0)), "返回", BUTTON_DARK, 24),
        button("Start", rect(BOTTOM, (0, 40), (300, 76), BOTTOM), "开始", DERBY, 34),
    ]
    return node("DemoSettings", stretch(), screen("DemoSettings"), focus(f"{p}/Start"), comp, children=children,
                active=False), p


def event_screens(mp):
    tracks, tp = track_list_screen("Tracks", "选择赛道", "Race", RACE_TRACKS, "Tracks")
    arenas, ap = track_list_screen("Arenas", "选择竞技场", "Demo", ARENAS, "Arenas")
    race, rp = race_settings_screen()
    demo, dp = demo_settings_screen()
    nav = {"type": "UIEventScreens", "pnlTracks": tp, "pnlRaceSettings": rp, "pnlArenas": ap, "pnlDemoSettings": dp,
           "btnDerby": f"{mp}/Derby", "btnTracksBack": f"{tp}/Back", "btnTracksNext": f"{tp}/Next",
           "btnRaceSettingsBack": f"{rp}/Back", "btnRaceStart": f"{rp}/Start",
           "btnArenasBack": f"{ap}/Back", "btnArenasNext": f"{ap}/Next",
           "btnDemoSettingsBack": f"{dp}/Back", "btnDemoStart": f"{dp}/Start"}
    return [tracks, race, arenas, demo], nav, [tp, rp, ap, dp]


PROMO_LINK = "https://varokett.example/games"
PROMO_FALLBACK = "Textures/UI/PromoFallback"


def gamepad(u, v):
    """The quit prompt's picture until a promoted game's arrives: a gamepad on a dusk
    gradient (the picture is 16:9, so u spans 16/9 of v's units)."""
    x, y = u * 16 / 9, v - 0.15  # above the caption plate
    t = (v + 1) / 2
    back = (0.10 + 0.10 * t, 0.12 + 0.06 * t, 0.22 + 0.16 * t, 1)
    body = (x / 0.95) ** 2 + (y / 0.42) ** 2 <= 1
    grips = any(((x - s * 0.62) / 0.30) ** 2 + ((y + 0.32) / 0.34) ** 2 <= 1 for s in (-1, 1))
    if not (body or grips):
        return back
    shade = 0.80 + 0.2 * y
    pad = (0.82 * shade, 0.84 * shade, 0.90 * shade, 1)
    dpad = (abs(x + 0.52) <= 0.05 and abs(y - 0.02) <= 0.17) or (abs(y - 0.02) <= 0.05 and abs(x + 0.52) <= 0.17)
    if dpad:
        return (0.20, 0.22, 0.28, 1)
    for (bx, by), colour in (((0.52, 0.14), GOLD), ((0.40, 0.02), (0.16, 0.45, 0.85, 1)),
                              ((0.64, 0.02), (0.85, 0.25, 0.25, 1)), ((0.52, -0.10), (0.30, 0.75, 0.40, 1))):
        if (x - bx) ** 2 + (y - by) ** 2 <= 0.055 ** 2:
            return colour
    return pad


def quit_prompt():
    """The exit prompt, which also shows a promoted game: its picture (a button to its
    store page) and caption, filled in from the promotion feed when it arrives."""
    p = f"{M}/Quit"
    picture = node("Picture", rect(CENTRE, (0, 22), (384, 216)),
                   {**image(WHITE, PROMO_FALLBACK, hit=True), "preserveAspect": True}, {"type": "UIButton"},
                   children=[node("Plate", rect(BOTTOM, (0, 0), (384, 40), BOTTOM), image((0, 0, 0, 0.55)),
                                  children=[label("Label", stretch(), "去看看 >", 22)])])
    return node("Quit", stretch(), image((0, 0, 0, 0.6), hit=True), screen("Quit"), focus(f"{p}/Box/No"), children=[
        node("Box", rect(CENTRE, (0, 0), (620, 470)), image(PANEL), children=[
            label("Title", rect(TOP, (0, -22), (560, 50), TOP), "确定要退出游戏吗?", 32),
            picture,
            label("Caption", rect(CENTRE, (0, -112), (560, 40)), "更多好玩的游戏", 24, GOLD),
            button("No", rect(BOTTOM, (-120, 28), (200, 64), BOTTOM), "取消", BUTTON_DARK),
            button("Yes", rect(BOTTOM, (120, 28), (200, 64), BOTTOM), "退出"),
        ])], active=False), p


def promo_games(qp):
    # The feeds keep their default paths on the promotion server (ProjectSettings.json
    # "promoServer"); the fallback is our own games page.
    return node("PromoGames", {"type": "PromoGames", "ignoreLinks": ["https://varokett.example/varokett"],
                               "fallbackGameLink": PROMO_LINK, "fallbackGameLinkGooglePlay": PROMO_LINK,
                               "fallbackGameLinkSlideMe": PROMO_LINK, "fallbackGameLinkIOS": PROMO_LINK,
                               "image": f"{qp}/Box/Picture", "txt": f"{qp}/Box/Caption", "promoPanel": qp,
                               "btnOpenLink": f"{qp}/Box/Picture"})


def menu_ui():
    bar, rank_refs, coins = top_bar()
    main, mp = main_panel()
    cars, cp = car_screen()
    custom, up = customize_screen()
    settings, sp, options = settings_screen()
    test = node("TestDrive", stretch(), screen("TestDrive"), children=[
        button("End", rect(TOP, (0, -20), (200, 56), TOP), "结束试驾", BUTTON_DARK, 24)], active=False)
    quit_td, qtp = prompt("QuitTestDrive", "结束试驾吗?", "结束试驾", "继续", "QuitTestDrive")
    quit, qp = quit_prompt()
    events, nav, event_paths = event_screens(mp)
    ui = {"type": "UIMain",
          "pnlMain": mp, "pnlTestDrive": f"{M}/TestDrive", "pnlQuitTestDrive": qtp, "pnlQuit": qp,
          "pnlCars": cp, "pnlCustomize": up, "pnlTracks": event_paths[0], "otherScreens": event_paths,
          "garageCam": "GarageCamera", "testDriveCameraStart": "TestDriveStart",
          "defaultGarPos": GARAGE_CAM_POS, "defaultGarEuler": GARAGE_CAM_EULER,
          "dailyFreeMoneyButton": f"{mp}/Daily/Gift", "dailyAdMoneyButton": f"{mp}/Daily/Video",
          "dailyAdMoneyUsed": f"{mp}/Daily/VideosUsed", "comeBackTomorrow": f"{mp}/Daily/ComeBack",
          "shareFreeMoney": f"{mp}/Daily/Share", "btnPlay": f"{mp}/Play", "btnGarage": f"{mp}/Garage",
          "btnTestDrive": f"{mp}/TestDrive", "btnQuit": f"{mp}/Quit", "btnEndTestDrive": f"{M}/TestDrive/End",
          "btnQuitYes": f"{qp}/Box/Yes", "btnQuitNo": f"{qp}/Box/No",
          "btnQuitTestDriveYes": f"{qtp}/Box/Yes", "btnQuitTestDriveNo": f"{qtp}/Box/No",
          "btnCarsBack": f"{cp}/Back", "btnCarsPlay": f"{cp}/Play", "btnCarsCustomize": f"{cp}/Customize",
          "btnCarsTestDrive": f"{cp}/TestDrive", "btnCustomizeBack": f"{up}/Back",
          "pnlSettings": sp, "btnSettings": f"{mp}/Settings", "btnSettingsBack": f"{sp}/Back"}
    ui.update(rank_refs)
    name_plate, name_panel = name_editor(M, mp)
    main["children"].append(name_plate)
    return node(M, canvas(10), stretch(), ui, {"type": "UIElementsMainMenu", "moneyText": coins}, nav, options,
                children=[main, cars, custom, settings] + events + [test, bar, quit_td, quit, name_panel])


GARAGE_CAM_POS = [4.6, 1.9, -5.6]
GARAGE_CAM_EULER = [9.0, -39.0, 0.0]


def main_menu_scene():
    floor = {"name": "Floor", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [60, 1, 60]}], "children": [
        {"name": "Look", "scale": [60, 1, 60], "components": [
            {"type": "MeshRenderer", "mesh": "Meshes/Cube", "materials": ["Materials/Garage/Floor"]}]}]}
    audio = node("Audio", {"type": "AudioManager"},
                 {"type": "BackgroundMusic", "intro": "Sounds/MusicMenu",
                  "audioClips": ["Sounds/MusicMenu", "Sounds/MusicCruise", "Sounds/MusicRace"]})
    return {"objects": [
        audio,
        {"name": "Sun", "euler": [50, 30, 0], "components": [{"type": "Light", "intensity": 1.1, "shadows": True}]},
        floor,
        # The point the garage camera circles: it turns slowly, and the camera keeps to
        # its yaw; a drag swings the camera round, a pinch or the wheel moves it nearer.
        {"name": "GarageCameraTarget", "position": [-1.0, 0.9, 0.6], "euler": [0, GARAGE_CAM_EULER[1], 0],
         "components": [{"type": "RotateAround", "rotationSpeed": 8.0}]},
        {"name": "GarageCamera", "tag": "MainCamera", "position": GARAGE_CAM_POS, "euler": GARAGE_CAM_EULER,
         "components": [{"type": "Camera", "fieldOfView": 55}, {"type": "AudioListener"},
                        {"type": "SmoothFollow", "target": "GarageCameraTarget", "distance": 7.2, "height": 1.2,
                         "heightDamping": 2.0, "rotationDamping": 3.0},
                        {"type": "MenuCameraControl", "camTargetRotation": "GarageCameraTarget",
                         "swipeSensitivity": [15.0, 0.5], "pinchSensitivity": 1.5, "minMaxHeight": [0.3, 5.0],
                         "minMaxDistance": [4.0, 12.0], "resetTime": 5.0, "minSwipeDistX": 1.0,
                         "minSwipeDistY": 1.0, "minPinchDist": 1.0}]},
        {"name": "TestDriveStart", "position": [0, 3, -8]},
        node("Garage", {"type": "CarsGarage", "carSwitchOffsetPosition": [-1.0, 0.6, 0.6],
                        "carSwitchOffsetRotation": [0, 115, 0]}),
        {"name": "CameraRig", "template": "CameraRig", "position": [0, 3, -8]},
        {"name": "MobileControlsHUD", "template": "UI/MobileControls"},
        menu_ui(),
        promo_games(f"{M}/Quit"),
        main_menu_guide(M),
    ]}


# ---- age-rating badges -----------------------------------------------------------------

# Segments of a seven-segment digit in a cell of [0, 1]^2 (x right, y up): a top, b top
# right, c bottom right, d bottom, e bottom left, f top left, g middle.
SEGMENTS = {"a": (0.0, 0.82, 1.0, 1.0), "b": (0.72, 0.5, 1.0, 1.0), "c": (0.72, 0.0, 1.0, 0.5),
            "d": (0.0, 0.0, 1.0, 0.18), "e": (0.0, 0.0, 0.28, 0.5), "f": (0.0, 0.5, 0.28, 1.0),
            "g": (0.0, 0.41, 1.0, 0.59)}
DIGITS = {"1": "bc", "2": "abged", "6": "afgedc", "8": "abcdefg"}
AGE_COLOURS = {8: (0.22, 0.62, 0.30), 12: (0.20, 0.45, 0.80), 16: (0.90, 0.62, 0.12)}


def age_badge(age):
    """A rounded badge in the rating's colour with "<age>+" in white."""
    glyphs = list(str(age)) + ["+"]
    cell_w, gap = 0.36, 0.1
    width = len(glyphs) * cell_w + (len(glyphs) - 1) * gap
    left = -width / 2

    def glyph_hit(u, v):
        for i, g in enumerate(glyphs):
            x0 = left + i * (cell_w + gap)
            cu, cv = (u - x0) / cell_w, (v + 0.45) / 0.9
            if not (0 <= cu <= 1 and 0 <= cv <= 1):
                continue
            if g == "+":
                return (abs(cu - 0.5) < 0.14 and 0.2 < cv < 0.8) or (abs(cv - 0.5) < 0.1 and 0.0 < cu < 1.0)
            return any(x0_ <= cu <= x1 and y0 <= cv <= y1
                       for x0_, y0, x1, y1 in (SEGMENTS[k] for k in DIGITS[g]))
        return False

    r, g, b = AGE_COLOURS[age]

    def shade(u, v):
        # Rounded square: corners of radius 0.3.
        qx, qy = max(abs(u) - 0.6, 0.0), max(abs(v) - 0.6, 0.0)
        if qx * qx + qy * qy > 0.3 * 0.3:
            return (0, 0, 0, 0)
        if glyph_hit(u, v):
            return (1, 1, 1, 1)
        return (r, g, b, 1)

    return shade


def main():
    write_json("Templates/Utility.json", utility())
    write_json("Scenes/Loading.json", loading_scene())
    write_json("Scenes/Logo.json", logo_scene())
    write_json("Scenes/Health.json", health_scene())
    event_textures()
    write_json("Scenes/MainMenu.json", main_menu_scene())
    uigen.write_png(f"{PROMO_FALLBACK}.png", 192, 108, gamepad, 2)
    guide_hand_picture()
    for age in AGE_COLOURS:
        write_png(f"My/Textrues/{age}.png", 64, 64, age_badge(age), 4)
    write_json("Materials/Garage/Floor.mat.json", {"shader": "Standard", "colors": {"_Color": [0.32, 0.33, 0.36, 1.0]},
                                                   "floats": {"_Glossiness": 0.3}})


if __name__ == "__main__":
    main()
