#!/usr/bin/env python3
"""Writes the football field layout assets/scenes/field.json and its line materials.

The field frame is the world frame: x along the field (1.65 units a yard, goal lines at
+-82.5), y up, z across. Run from the repository root after a change."""
import json
Y = 1.65
def mesh(name, mesh, material, pos=None, rot=None, scale=None, active=True, tag=None, extra=None, children=None, order=None, static=False):
    o = {"name": name}
    if tag: o["tag"] = tag
    if not active: o["active"] = False
    if pos: o["position"] = pos
    if rot: o["rotation"] = rot
    if scale: o["scale"] = scale
    comps = []
    if mesh:
        r = {"type": "MeshRenderer", "fields": {"material": material}}
        if order is not None: r["fields"]["sortingOrder"] = order
        if static: r["fields"]["isStatic"] = True
        comps += [{"type": "MeshFilter", "fields": {"mesh": mesh}}, r]
    comps += extra or []
    o["components"] = comps
    if children: o["children"] = children
    return o

def obj(name, pos=None, **kw):
    return mesh(name, None, None, pos=pos, **kw)

FLAT = [90, 0, 0]
def tex(name, color="#FFFFFF"):
    return {"shader": "Unlit/Texture", "_MainTex": "Field/" + name, "_Color": color}

def yard_line(name, tag, x, color, sign):
    ch = [
        obj("LineObject", scale=[1, 1, 0], children=[
            mesh("Bar", "Box", {"shader": "Unlit/Color", "_Color": color}, pos=[0, 0, 0], scale=[0.7, 0.06, 88 / 3.25])]),
        obj("SideLine1", pos=[0, 0.05, -44]),
        obj("SideLine2", pos=[0, 0.05, 44]),
    ]
    fields = {"SideLine1": name + "/SideLine1", "SideLine2": name + "/SideLine2",
              "LineObject": name + "/LineObject", "LineMaterial": {"shader": "Unlit/Color"},
              "color": color}
    if sign:
        # The sign rides on the line object, so it slides out with the line and goes with
        # it; its mount undoes the line's length at full size.
        # It lies flat inside the far sideline, so a line shrunk to nothing takes it along.
        ch[0]["children"].append(obj("SignMount", pos=[0, 0.04, 39.5 / 3.25], scale=[1, 1, 1 / 3.25], children=[
            obj("DownSign", rot=[90, 0, 0], children=[
                obj("PlayDownData", children=[
                    mesh("Sign", "Quad", tex("DownSign"), scale=[9, 4.5, 1], order=2)])])]))
        fields["PlayDownData"] = name + "/LineObject/SignMount/DownSign/PlayDownData"
    extra = [{"type": "YardLine", "fields": fields}]
    if sign:
        # The sign's arrow turns to the side the ball goes.
        turn = lambda op: [{"target": name, "component": "YardLine", "operation": op}]
        extra.append({"type": "DirectionOfPlay", "fields": {
            "onLeft": turn("RotatePlayDownLeft"), "onRight": turn("RotatePlayDownRight")}})
    return obj(name, pos=[x, -1.96, 0], tag=tag, extra=extra, children=ch)

points = obj("PlayPoints", tag="DontDelete", children=[
    obj("PlayPointA", pos=[0, -2, 0], active=False, children=[
        obj("Center", pos=[0, 0.03, 0], scale=[0.5, 0.5, 0.5],
            extra=[{"type": "PointA", "fields": {"PointCenter": "PlayLineRoot/PlayPoints/PlayPointA/Center/Ring"}}],
            children=[mesh("Ring", "Quad", tex("PointA"), rot=FLAT, scale=[15, 15, 15], order=3)])]),
    mesh("PlayPointB", None, None, pos=[0, -2, 0], active=False,
         extra=[{"type": "PointB"}],
         children=[mesh("Target", "Quad", tex("PointB"), pos=[0, 0.03, 0], rot=FLAT, scale=[4.5, 4.5, 4.5], order=2)]),
    mesh("PlayPointC", None, None, pos=[0, -2, 0], active=False,
         extra=[{"type": "PointC"}],
         children=[mesh("Dot", "Quad", tex("Marker"), pos=[0, 0.02, 0], rot=FLAT, scale=[4.2, 4.2, 4.2], order=1)]),
    obj("lastPlayPointB", pos=[0, -2, 0], active=False),
])

play_line = obj("PlayLineRoot", pos=[0, 0, 0], extra=[{"type": "PlayLine", "fields": {
    "PlayPointA": "PlayLineRoot/PlayPoints/PlayPointA",
    "PlayPointB": "PlayLineRoot/PlayPoints/PlayPointB",
    "PlayPointC": "PlayLineRoot/PlayPoints/PlayPointC",
    "lastPlayPointB": "PlayLineRoot/PlayPoints/lastPlayPointB",
    "TouchDownLeft": "TouchDownLeft",
    "TouchDownRight": "TouchDownRight",
    "LineMaterial": "Field/Line",
    "PenaltyLineMaterial": "Field/PenaltyLine",
    "DottedLineMaterial": "Field/DottedLine",
    "numberOfPoints": 70}}], children=[points])

def touchdown(name, x):
    return mesh(name, "Quad", {"shader": "Unlit/Transparent", "_MainTex": "Field/TouchDown", "_Color": "#FFFFFF"},
                pos=[x, -1.97, 0], rot=FLAT, scale=[16.5, 88, 1], active=False,
                extra=[{"type": "TouchDown"}], order=1)

# Nothing of the field itself moves: its renderers are static, so the turf and the boards
# are drawn once per camera position and put back every frame.
field = obj("Field", children=[
    mesh("Surround", "Plane", {"shader": "Unlit/Color", "_Color": "#1C4A26"}, pos=[0, -2.12, 0], scale=[23, 1, 11.6], static=True),
    mesh("Turf", "Plane", tex("FieldTurf"), pos=[0, -2.06, 0], scale=[19.8, 1, 8.8], static=True),
    mesh("AwayTeamLogo", "Quad", {"shader": "Unlit/Transparent", "_MainTex": "Field/LogoSpot"},
         pos=[-90.75, -2.0, 0], rot=FLAT, scale=[13, 13, 1], static=True),
    mesh("HomeTeamLogo", "Quad", {"shader": "Unlit/Transparent", "_MainTex": "Field/LogoSpot"},
         pos=[90.75, -2.0, 0], rot=FLAT, scale=[13, 13, 1], static=True),
    mesh("SidelineAdvertisement", "Quad", tex("SidelineBoard"), pos=[0, 1.2, 51], rot=[40, 0, 0], scale=[150, 7.5, 1], static=True),
])

# The rig takes the places the screen's aspect ratio asks for: on 16:9 it keeps the height
# given here, on 4:3 it is raised to 15 and moved back, which takes the camera nearly straight back
# along its line of sight (the camera looks down at 54 degrees), so the field stays centred
# and only gets smaller, as the narrower screen needs. Both leave the top of the screen free
# for the header, the far corners free for the head shots and the bottom-left corner free for
# the down sign.
camera = {"name": "CameraRig", "position": [0.5, -15, -54],
          "components": [{"type": "KeepObjectInCameraView"}],
          "children": [{"name": "Main Camera", "tag": "MainCamera", "position": [0, 196, -70], "rotation": [54, 0, 0],
                        "components": [
                            {"type": "Camera", "fields": {"fieldOfView": 40, "nearClipPlane": 1, "farClipPlane": 600,
                                                           "backgroundColor": "#0F1B2D"}}]}]}

doc = {"objects": [camera, field, play_line,
                   touchdown("TouchDownLeft", -90.75), touchdown("TouchDownRight", 90.75),
                   yard_line("ScrimmageLine", "ScrimmageLine", 0, "#2F7BFF", False),
                   yard_line("DownLine", "DownLine", 0, "#FFD200", True)]}
s = json.dumps(doc, indent=1)
open("assets/scenes/field.json", "w").write(s + "\n")
mats = {
 "Line": {"shader": "Unlit/Color", "_Color": "#FFFFFF"},
 "PenaltyLine": {"shader": "Unlit/Color", "_Color": "#FFD200"},
 "DottedLine": {"shader": "Kiln/DottedLine", "_Color": "#FFFFFF", "dashPeriod": 2.2, "dashFill": 0.55},
}
for k, v in mats.items():
    open("assets/resources/Field/%s.json" % k, "w").write(json.dumps(v, indent=2) + "\n")
