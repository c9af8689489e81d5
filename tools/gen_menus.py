#!/usr/bin/env python3
"""Writes the start-up scenes and the shell's screens, deterministically:

  assets/Templates/Utility.json  the application shell: the publisher bridge, the reward
                                 receiver and the loading screen with its bar
  assets/Scenes/Logo.json        the consent panel with the privacy-policy and
                                 user-agreement windows (texts in assets/Company/)
  assets/Scenes/Health.json      the healthy-gaming notice
  assets/Scenes/Loading.json     the loading scene that starts the shell and the main menu
  assets/Scenes/MainMenu.json    the main menu over the garage: coins and rank, the free
                                 coins, the car screen, the customization tabs, the test
                                 drive and the exit prompt

The layout is made for 1280x720 and scales with the canvas. Run from anywhere:
python3 tools/gen_menus.py
"""
from gen_ui import BUTTON, BUTTON_DARK, DIM, GOLD, PANEL, WHITE, button, label, node, stretch
from uigen import image, rect, text, write_json

CENTRE, TOP, BOTTOM = (0.5, 0.5), (0.5, 1), (0.5, 0)
BACKDROP = (0.05, 0.07, 0.11, 1)


def canvas(order=0):
    return {"type": "UICanvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5, "sortingOrder": order}


def screen(name=None, changes=True):
    c = {"type": "ScreenReport", "reportChanges": changes}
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
    return node("TopBar", stretch(), screen("Coins", changes=False), children=[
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
    buttons = [
        button("Play", rect(BOTTOM, (0, 40), (320, 80), BOTTOM), "开始比赛", BUTTON, 34),
        button("Garage", rect(BOTTOM, (-300, 48), (220, 64), BOTTOM), "车库", BUTTON_DARK, 28),
        button("TestDrive", rect(BOTTOM, (300, 48), (220, 64), BOTTOM), "试驾", BUTTON_DARK, 28),
        button("Quit", rect((1, 0), (-30, 40), (150, 56), (1, 0)), "退出", BUTTON_DARK, 24),
    ]
    return node("Main", stretch(), screen("MainMenu"), focus(f"{p}/Play"), children=[daily] + buttons), p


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
                {"type": "UICarCustomization", "tabs": tabs}, children=bar + [body_node, back], active=False), p


def prompt(name, title, yes, no, report):
    p = f"{M}/{name}"
    return node(name, stretch(), image((0, 0, 0, 0.6), hit=True), screen(report), focus(f"{p}/Box/No"), children=[
        node("Box", rect(CENTRE, (0, 0), (520, 260)), image(PANEL), children=[
            label("Title", rect(TOP, (0, -40), (480, 60), TOP), title, 32),
            button("No", rect(BOTTOM, (-120, 36), (200, 64), BOTTOM), no, BUTTON_DARK),
            button("Yes", rect(BOTTOM, (120, 36), (200, 64), BOTTOM), yes),
        ])], active=False), p


def menu_ui():
    bar, rank_refs, coins = top_bar()
    main, mp = main_panel()
    cars, cp = car_screen()
    custom, up = customize_screen()
    test = node("TestDrive", stretch(), screen("TestDrive"), children=[
        button("End", rect(TOP, (0, -20), (200, 56), TOP), "结束试驾", BUTTON_DARK, 24)], active=False)
    quit_td, qtp = prompt("QuitTestDrive", "结束试驾吗?", "结束试驾", "继续", "QuitTestDrive")
    quit, qp = prompt("Quit", "确定要退出游戏吗?", "退出", "取消", "Quit")
    ui = {"type": "UIMain",
          "pnlMain": mp, "pnlTestDrive": f"{M}/TestDrive", "pnlQuitTestDrive": qtp, "pnlQuit": qp,
          "pnlCars": cp, "pnlCustomize": up, "garageCam": "GarageCamera", "testDriveCameraStart": "TestDriveStart",
          "defaultGarPos": GARAGE_CAM_POS, "defaultGarEuler": GARAGE_CAM_EULER,
          "dailyFreeMoneyButton": f"{mp}/Daily/Gift", "dailyAdMoneyButton": f"{mp}/Daily/Video",
          "dailyAdMoneyUsed": f"{mp}/Daily/VideosUsed", "comeBackTomorrow": f"{mp}/Daily/ComeBack",
          "shareFreeMoney": f"{mp}/Daily/Share", "btnPlay": f"{mp}/Play", "btnGarage": f"{mp}/Garage",
          "btnTestDrive": f"{mp}/TestDrive", "btnQuit": f"{mp}/Quit", "btnEndTestDrive": f"{M}/TestDrive/End",
          "btnQuitYes": f"{qp}/Box/Yes", "btnQuitNo": f"{qp}/Box/No",
          "btnQuitTestDriveYes": f"{qtp}/Box/Yes", "btnQuitTestDriveNo": f"{qtp}/Box/No",
          "btnCarsBack": f"{cp}/Back", "btnCarsPlay": f"{cp}/Play", "btnCarsCustomize": f"{cp}/Customize",
          "btnCarsTestDrive": f"{cp}/TestDrive", "btnCustomizeBack": f"{up}/Back"}
    ui.update(rank_refs)
    return node(M, canvas(10), stretch(), ui, {"type": "UIElementsMainMenu", "moneyText": coins},
                children=[main, cars, custom, test, bar, quit_td, quit])


GARAGE_CAM_POS = [4.6, 1.9, -5.6]
GARAGE_CAM_EULER = [9.0, -39.0, 0.0]


def main_menu_scene():
    floor = {"name": "Floor", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [60, 1, 60]}], "children": [
        {"name": "Look", "scale": [60, 1, 60], "components": [
            {"type": "MeshRenderer", "mesh": "Meshes/Cube", "materials": ["Materials/Garage/Floor"]}]}]}
    return {"objects": [
        {"name": "Sun", "euler": [50, 30, 0], "components": [{"type": "Light", "intensity": 1.1, "shadows": True}]},
        floor,
        {"name": "GarageCamera", "tag": "MainCamera", "position": GARAGE_CAM_POS, "euler": GARAGE_CAM_EULER,
         "components": [{"type": "Camera", "fieldOfView": 55}, {"type": "AudioListener"}]},
        {"name": "TestDriveStart", "position": [0, 3, -8]},
        node("Garage", {"type": "CarsGarage", "carSwitchOffsetPosition": [-1.0, 0.6, 0.6],
                        "carSwitchOffsetRotation": [0, 115, 0]}),
        {"name": "CameraRig", "template": "CameraRig", "position": [0, 3, -8]},
        {"name": "MobileControlsHUD", "template": "UI/MobileControls"},
        menu_ui(),
    ]}


def main():
    write_json("Templates/Utility.json", utility())
    write_json("Scenes/Loading.json", loading_scene())
    write_json("Scenes/Logo.json", logo_scene())
    write_json("Scenes/Health.json", health_scene())
    write_json("Scenes/MainMenu.json", main_menu_scene())
    write_json("Materials/Garage/Floor.mat.json", {"shader": "Standard", "colors": {"_Color": [0.32, 0.33, 0.36, 1.0]},
                                                   "floats": {"_Glossiness": 0.3}})


if __name__ == "__main__":
    main()
