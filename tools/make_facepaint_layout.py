#!/usr/bin/env python3
"""Writes the face-paint scene assets/scenes/facepaint.json and the mask-button template
assets/resources/templates/MaskButtonIcon.json.

Portrait phone proportions: the canvas is laid out on 720x1280. From the top: the headline
bars with the back button; the framed camera view ("SharePanel") with the team frame, the
sponsor corners and the capture hint; the row of bundle mask buttons (the helmet button
first); the carousel of built-in masks; the bottom bar with the capture button. Above
everything, the share screen, the loading panel and the camera error. The 3D side: the main
camera, the face tracker with the camera picture behind the scene, the face mesh that wears
the flat masks, the head-anchored head piece and the helmet that follows the head.

Run from the repository root after a change."""
import json
import os

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
W, H = 720, 1280


def rect(amin, amax, pos=(0, 0), size=(0, 0), pivot=None):
    f = {"anchorMin": list(amin), "anchorMax": list(amax), "anchoredPosition": list(pos),
         "sizeDelta": list(size)}
    if pivot:
        f["pivot"] = list(pivot)
    return {"type": "RectTransform", "fields": f}


def fill():
    return rect((0, 0), (1, 1))


def image(sprite=None, color=None, raycast=False, preserve=False):
    f = {"raycastTarget": raycast}
    if sprite:
        f["sprite"] = sprite
    if color:
        f["color"] = color
    if preserve:
        f["preserveAspect"] = True
    return {"type": "Image", "fields": f}


def text(value, size, color="#FFFFFFFF", align=4):
    return {"type": "Text", "fields": {"text": value, "fontSize": size, "color": color,
                                       "alignment": align, "wrap": True}}


def group(alpha, interactable, blocks):
    return {"type": "CanvasGroup",
            "fields": {"alpha": alpha, "interactable": interactable, "blocksRaycasts": blocks}}


def button(on_click=None, target=None, **sprites):
    f = {}
    if target:
        f["targetGraphic"] = target
    f.update(sprites)
    if on_click:
        f["onClick"] = on_click
    return {"type": "Button", "fields": f}


def call(target, component, operation):
    return {"target": target, "component": component, "operation": operation}


def obj(name, components, children=None, active=True, **extra):
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(extra)
    o["components"] = components
    if children:
        o["children"] = children
    return o


# ------------------------------------------------------------------ the template
def mask_button_template():
    """A bundle mask button: its own image shows the button look, the child the icon."""
    return {"objects": [obj("MaskButtonIcon", [
        rect((0, 0.5), (0, 0.5), size=(70, 70), pivot=(0, 0.5)),
        image(color="#FFFFFFFF", raycast=True),
        button(),
        {"type": "MaskIconButton"},
    ], [obj("Icon", [rect((0, 0), (1, 1), size=(-12, -12)), image(preserve=True)])])]}


def with_click(template):
    # The copy's button calls its own MaskIconButton; a template reference is local.
    root = template["objects"][0]
    for c in root["components"]:
        if c["type"] == "Button":
            c["fields"]["onClick"] = [{"target": {"local": []}, "component": "MaskIconButton",
                                       "operation": "Button_Click"}]
    return template


# ------------------------------------------------------------------------ canvas
C = "Canvas"
TOP = 150        # height of the headline bars
BOTTOM = 150     # height of the bottom bar
CAROUSEL = 140   # height of the carousel strip
ROW = 110        # height of the mask row
VIEW_BOTTOM = BOTTOM + CAROUSEL + ROW  # 400


def frac(y):
    return round(y / H, 6)


def top_panel():
    return obj("TopPanel", [rect((0, frac(H - TOP)), (1, 1))], [
        obj("HeadLineLogo", [rect((0, 1 / 3), (1, 1)), image(color="#FFFFFFFF")]),
        obj("HeadLineLogoImageSponsor", [rect((0, 0), (1, 1 / 3)), image(color="#FFFFFFFF")]),
        obj("BackButton", [
            rect((0, 1), (0, 1), pos=(16, -12), size=(76, 76), pivot=(0, 1)),
            image("UI/back_button", raycast=True),
            button([call("ShareController", "NativeShareController", "Back")],
                   pressedSprite="UI/back_button_pressed"),
        ]),
    ])


CORNER = (160, 66)  # the sponsor logos' proportions
FRAME_TOP = 150      # where the team frame's window begins, from the top
MARGIN = 34


def corner(name, amin, pivot, pos):
    return obj(name, [rect(amin, amin, pos=pos, size=CORNER, pivot=pivot),
                      image("Masks/sponsor_corner", preserve=True)])


def share_panel():
    """What a snapshot keeps: the camera view above the mask rows, framed by the team's photo
    frame (drawn for a full portrait screen: team bars above and below a window onto the
    camera; the part below the view stays out of the snapshot). The sponsor corners sit
    inside the window."""
    below = VIEW_BOTTOM / (H - VIEW_BOTTOM)  # the frame reaches down past the panel
    return obj("SharePanel", [rect((0, frac(VIEW_BOTTOM)), (1, 1))], [
        obj("TeamFrame", [rect((0, -below), (1, 1)), image(color="#FFFFFFFF")]),
        corner("TopLeftCornerLogo", (0, 1), (0, 1), (MARGIN, -(FRAME_TOP + 12))),
        corner("TopRightCornerLogo", (1, 1), (1, 1), (-MARGIN, -(FRAME_TOP + 12))),
        corner("BottomLeftCornerLogo", (0, 0), (0, 0), (MARGIN, 12)),
        corner("BottomRightCornerLogo", (1, 0), (1, 0), (-MARGIN, 12)),
        obj("TaptoCaptureText", [rect((0.1, 0), (0.9, 0), pos=(0, 12 + CORNER[1] + 40), size=(0, 50)),
                                 text("TAP THE CAMERA TO TAKE A PHOTO", 26)]),
    ])


def mask_row():
    """The bundle's mask buttons line up here; the helmet button leads, hidden until the
    bundle brings a helmet."""
    helmet = obj("HelmetButton", [
        rect((0, 0.5), (0, 0.5), size=(70, 70), pivot=(0, 0.5)),
        image(color="#FFFFFFFF", raycast=True),
        button([call("Canvas/MaskRow/IconScrollPanel/HelmetButton", "MaskIconButton", "LoadHelmet")]),
        {"type": "MaskIconButton"},
    ], [obj("Icon", [rect((0, 0), (1, 1), size=(-12, -12)), image(preserve=True)])],
        active=False, scale=[1.3, 1.3, 1.3])
    return obj("MaskRow", [rect((0, frac(BOTTOM + CAROUSEL)), (1, frac(VIEW_BOTTOM))),
                           image(color="#00000080")], [
        obj("IconScrollPanel", [fill(),
                                {"type": "HorizontalLayoutGroup",
                                 "fields": {"paddingLeft": 16, "spacing": 14}}], [helmet]),
    ])


# Five panels and their gaps (620 units) fit the narrowest portrait canvas, 652 units on a
# 9:19.5 screen, so the outer panels are never cut.
PANEL = 108
STEP_SPACING = 20
BUILT_IN = ["mask1_3d", "mask2", "mask3", "mask4", "mask5"]


def carousel():
    panels = []
    for i, mask in enumerate(BUILT_IN):
        path = "Canvas/Carousel/Viewport/Content/%d" % i
        # The 3D piece's icon carries its own face; the flat masks lie on a bare face.
        backdrop = image(color="#FFFFFF00", raycast=True) if mask.endswith("3d") else \
            image("Masks/face_backdrop", raycast=True)
        panels.append(obj(str(i), [
            rect((0, 0.5), (0, 0.5), size=(PANEL, PANEL), pivot=(0, 0.5)),
            backdrop,
            button([call(path, "MaskIconButton", "ClickMaskButton")], target=path + "/Mask"),
            {"type": "MaskIconButton"},
        ], [obj("Mask", [fill(), image(mask)])]))
    return obj("Carousel", [rect((0, frac(BOTTOM)), (1, frac(BOTTOM + CAROUSEL))),
                            image(color="#0000004D")], [
        obj("Viewport", [fill(), {"type": "SnappingCarousel", "fields": {
            "content": "Canvas/Carousel/Viewport/Content", "startingPanel": 2,
            "spacing": STEP_SPACING, "snapDuration": 0.25}}], [
            # Anchored at the strip's middle, so the chosen panel sits under the ring on any
            # screen width.
            obj("Content", [rect((0.5, 0), (0.5, 1), pos=(-PANEL / 2, 0), size=(0, 0), pivot=(0, 0.5))],
                panels),
        ]),
        # The selected panel sits in the middle, under this ring.
        obj("Selection", [rect((0.5, 0.5), (0.5, 0.5), size=(PANEL + 12, PANEL + 12)),
                          image("Masks/selection_ring")]),
    ])


def bottom_panel():
    # Opaque, so the frame's own bottom band (shown in snapshots, with the bars hidden) stays
    # out of the live view.
    return obj("BottomPanel", [rect((0, 0), (1, frac(BOTTOM))), image(color="#0B1F3AFF")], [
        obj("BottomPanel1", [rect((0, 0), (0.5, 1)), image(color="#FFFFFFFF")]),
        obj("BottomPanel2", [rect((0.5, 0), (1, 1)), image(color="#FFFFFFFF")]),
        obj("TeamBottomImage", [rect((0, 0.5), (0, 0.5), pos=(28, 0), size=(100, 100), pivot=(0, 0.5)),
                                image(color="#FFFFFFFF", preserve=True)]),
        obj("ClickButton", [rect((0.5, 0.5), (0.5, 0.5), pos=(0, 6), size=(124, 124)),
                            image(color="#FFFFFFFF", raycast=True, preserve=True),
                            button([dict(call("ShareController", "NativeShareController",
                                              "ShareScreenshotWithText"), argument="")])]),
        # A photo to the gallery, and the record button with the time recorded so far.
        obj("CaptureControls", [rect((1, 0.5), (1, 0.5), pos=(-20, 0), size=(196, 84), pivot=(1, 0.5))], [
            obj("PhotoButton", [rect((0, 0), (0.5, 1), pos=(-4, 0)), image("UI/panel", "#1F4E8CFF", raycast=True),
                                button([call("Recorder", "Recorder", "MakeScreenShot")])],
                [obj("Label", [fill(), text("PHOTO", 22)])]),
            obj("RecordButton", [rect((0.5, 0), (1, 1), pos=(4, 0)), image("UI/panel", "#1F4E8CFF", raycast=True),
                                 button([call("Canvas/BottomPanel/CaptureControls/RecordButton",
                                              "RecordControl", "Toggle")]),
                                 {"type": "RecordControl", "fields": {
                                     "recorder": "Recorder",
                                     "label": "Canvas/BottomPanel/CaptureControls/RecordButton/Label",
                                     "background": "Canvas/BottomPanel/CaptureControls/RecordButton"}}],
                [obj("Label", [fill(), text("REC", 24)])]),
        ]),
    ])


def share_screen():
    """The share screen's layer, behind the framed view: a group only, since anything drawn
    here would cover the camera picture in the snapshot (the preview's own backdrop is in
    "ShareOrClose")."""
    return obj("ShareScreen", [fill(), group(0, False, False)])


# The snapshot keeps its proportions: 0.8 of the width, as tall as the view is for that width.
PREVIEW = ((0.1, 0.22), (0.9, 0.22 + 0.8 * (H - VIEW_BOTTOM) / H))


def share_or_close():
    """The preview: the snapshot in the capture frame with the share and close controls,
    revealed once the snapshot is taken (so it is never in the snapshot itself); over the
    whole screen, so nothing behind it takes a tap meanwhile."""
    (x0, y0), (x1, y1) = PREVIEW
    return obj("ShareOrClose", [fill(), group(0, False, False)], [
        obj("Backdrop", [fill(), image(color="#000000F2", raycast=True)]),
        obj("BorderFrame", [rect((x0 - 0.02, y0 - 0.012), (x1 + 0.02, y1 + 0.012)), image(color="#FFFFFFFF")]),
        obj("ScreenshotImage", [rect((x0, y0), (x1, y1)),
                                {"type": "RawImage", "fields": {"raycastTarget": False}}]),
        obj("Bar", [rect((0, 0.05), (1, 0.17))], [
            obj("ShareButton", [rect((0.5, 0.5), (0.5, 0.5), pos=(-90, 0), size=(120, 120)),
                                image(color="#FFFFFFFF", raycast=True, preserve=True),
                                button([call("ShareController", "NativeShareController", "Share")])]),
            obj("CloseButton", [rect((0.5, 0.5), (0.5, 0.5), pos=(90, 0), size=(120, 120)),
                                image(color="#FFFFFFFF", raycast=True, preserve=True),
                                button([call("ShareController", "NativeShareController", "Close")])]),
        ]),
    ])


def saved_notice():
    return obj("saved", [rect((0.2, 0.45), (0.8, 0.55)), image("UI/panel", "#000000B3"),
                         ], [obj("SavedText", [fill(), text("SAVED", 34)])], active=False)


def loading_panel():
    return obj("BackGroundImage", [fill(), group(1, True, True), image(color="#0B1F3AFF", raycast=True)], [
        obj("LoadingBall", [rect((0.5, 0.5), (0.5, 0.5), pos=(0, 80), size=(256, 160)),
                            image("UI/loading_ball", preserve=True)]),
        obj("LoadingText", [rect((0, 0.5), (1, 0.5), pos=(0, -40), size=(0, 80)), text("", 40)]),
    ])


def camera_error():
    """The camera-permission message, as the launch scene shows it, over everything."""
    return obj("CameraError", [fill()], [
        obj("ErrorScreen", [rect((0.06, 0.3), (0.94, 0.7)), image("UI/panel", "#0B1F3AFF", raycast=True)],
            active=False),
        obj("ErrorText", [rect((0.1, 0.4), (0.9, 0.68)), text("", 30)]),
        obj("BackButton", [
            rect((0.5, 0.3), (0.5, 0.3), pos=(0, 28), size=(88, 88), pivot=(0.5, 0)),
            image("UI/back_button", raycast=True),
            button([call("CameraPermission", "CameraPermissionMessage", "Back")],
                   pressedSprite="UI/back_button_pressed"),
        ], active=False),
    ])


def canvas():
    return obj(C, [fill(), {"type": "Canvas", "fields": {"referenceResolution": [W, H],
                                                          "matchWidthOrHeight": 0.5}}], [
        share_screen(), share_panel(), top_panel(), mask_row(), carousel(), bottom_panel(),
        share_or_close(), saved_notice(), loading_panel(), camera_error(),
    ])


# ---------------------------------------------------------------------------- 3D
def mesh(name, mesh_name, material, children=None, active=True, scale=None, extra=None):
    o = obj(name, [{"type": "MeshFilter", "fields": {"mesh": mesh_name}},
                   {"type": "MeshRenderer", "fields": {"material": material}}] + (extra or []),
            children, active=active)
    if scale:
        o["scale"] = scale
    return o


CM = 0.1  # scene units per centimetre of the face, as the tracker places the head


def world():
    camera = obj("Main Camera", [{"type": "Camera", "fields": {
        "fieldOfView": 50, "nearClipPlane": 0.5, "farClipPlane": 200,
        "backgroundColor": "#000000FF"}}], tag="MainCamera")
    tracker = obj("FaceTracker", [
        {"type": "FaceTracker", "fields": {"faceObjects": ["FaceLayer"], "headObject": "HeadAnchor",
                                           "frontCamera": True, "worldUnitsPerCm": CM}},
        {"type": "CameraBackground", "fields": {"faceTracker": "FaceTracker"}},
    ])
    face = obj("FaceLayer", [
        {"type": "FaceMesh", "fields": {"faceTracker": "FaceTracker"}},
        {"type": "MeshRenderer", "fields": {"material": {"shader": "Unlit/Transparent"}, "sortingOrder": 1}},
    ])
    head = obj("HeadAnchor", [], [
        mesh("HeadPiece", "mask1_3d", {"shader": "Unlit/Texture", "_MainTex": "Masks/mask1_3d_albedo"},
             scale=[CM, CM, CM]),
    ], active=False)
    helmet = obj("HelmetAnchor", [{"type": "HeadFollower", "fields": {"faceTracker": "FaceTracker"}}], [
        mesh("HelmetModel", "Masks/helmet", {"shader": "Unlit/Texture"}, active=False, scale=[CM, CM, CM]),
    ])
    return [camera, tracker, face, head, helmet]


def components():
    styler = obj("LoadAssetBundle", [{"type": "LoadAssetBundle", "fields": {
        "BackGroundImage": "Canvas/BackGroundImage",
        "IconScrollPanel": "Canvas/MaskRow/IconScrollPanel",
        "HeadLineLogoImageSponsor": "Canvas/TopPanel/HeadLineLogoImageSponsor",
        "HeadLineLogo": "Canvas/TopPanel/HeadLineLogo",
        "BottomPanel1": "Canvas/BottomPanel/BottomPanel1",
        "BottomPanel2": "Canvas/BottomPanel/BottomPanel2",
        "TeamFrame": "Canvas/SharePanel/TeamFrame",
        "ClickButton": "Canvas/BottomPanel/ClickButton",
        "BackButton": "Canvas/TopPanel/BackButton",
        "ShareButton": "Canvas/ShareOrClose/Bar/ShareButton",
        "CloseButton": "Canvas/ShareOrClose/Bar/CloseButton",
        "FaceLayer": "FaceLayer",
        "HelmetModel": "HelmetAnchor/HelmetModel",
        "HelmetButton": "Canvas/MaskRow/IconScrollPanel/HelmetButton",
        "BorderFrame": "Canvas/ShareOrClose/BorderFrame",
        "TopLeftCornerLogo": "Canvas/SharePanel/TopLeftCornerLogo",
        "BottomRightCornerLogo": "Canvas/SharePanel/BottomRightCornerLogo",
        "BottomLeftCornerLogo": "Canvas/SharePanel/BottomLeftCornerLogo",
        "TopRightCornerLogo": "Canvas/SharePanel/TopRightCornerLogo",
        "TeamBottomImage": "Canvas/BottomPanel/TeamBottomImage",
    }}])
    ui = obj("UIController", [{"type": "UIController", "fields": {
        "faceTracker": "FaceTracker", "simplescroll": "Canvas/Carousel/Viewport",
        "TaptoCaptureText": "Canvas/SharePanel/TaptoCaptureText"}}])
    permission = obj("CameraPermission", [{"type": "CameraPermissionMessage", "fields": {
        "faceTracker": "FaceTracker", "errorText": "Canvas/CameraError/ErrorText",
        "errorScreen": "Canvas/CameraError/ErrorScreen",
        "BackButton": "Canvas/CameraError/BackButton"}}])
    microphone = obj("Microphone", [{"type": "AudioSource", "fields": {"loop": True}}])
    recorder = obj("Recorder", [{"type": "Recorder", "fields": {
        "videoHeight": 1280, "recordMicrophone": True,
        "microphoneSource": "Microphone", "saved": "Canvas/saved"}}])
    share = obj("ShareController", [{"type": "NativeShareController", "fields": {
        "shareScreenCG": "Canvas/ShareScreen", "clickButton": "Canvas/BottomPanel/ClickButton",
        "backButton": "Canvas/TopPanel/BackButton",
        "shareScreenOrClose": "Canvas/ShareOrClose",
        "TopPanel": "Canvas/TopPanel", "BottomPanel": "Canvas/BottomPanel"}}])
    return [styler, ui, permission, microphone, recorder, share]


def main():
    scene = {"objects": world() + [canvas()] + components()}
    with open(os.path.join(REPO, "assets", "scenes", "facepaint.json"), "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    with open(os.path.join(REPO, "assets", "resources", "templates", "MaskButtonIcon.json"), "w") as f:
        json.dump(with_click(mask_button_template()), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
