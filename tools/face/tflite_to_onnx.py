#!/usr/bin/python3
"""Converts the 468-point face landmark model from TFLite to ONNX for OpenCV's dnn.

Only what that model uses is handled: DEQUANTIZE (of float16 weights), CONV_2D,
DEPTHWISE_CONV_2D, PRELU, ADD, MAX_POOL_2D and PAD, with their fused activations. The
ONNX graph works in NCHW: its input "input" is 1x3x192x192 RGB in [0, 1]; its outputs are
"landmarks" (1x1404: x, y, z of 468 points in input pixels) and "presence" (1x1, a logit).

usage: tflite_to_onnx.py MODEL.tflite OUT.onnx
"""
import math
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

import tflite_reader as tfl

OPSET = 10  # Pad takes its pads as an attribute, as OpenCV 4.6 reads most simply

# Fused activation codes.
ACT_NONE, ACT_RELU, ACT_RELU6 = 0, 1, 3


class Converter:
    def __init__(self, model):
        self.m = model
        self.nodes = []
        self.inits = []
        self.consts = {}  # tensor index -> numpy array (float32 weights, int32 tables)
        self.names = {}  # tensor index -> ONNX value name
        self.count = 0

    def fresh(self, base):
        self.count += 1
        return "%s_%d" % (base, self.count)

    def const(self, index):
        if index in self.consts:
            return self.consts[index]
        t = self.m.tensors[index]
        raw = self.m.data(index)
        if not raw:
            raise ValueError("tensor %s has no data" % t.name)
        dtype = {tfl.FLOAT32: "<f4", tfl.FLOAT16: "<f2", tfl.INT32: "<i4"}[t.type]
        a = np.frombuffer(raw, dtype=dtype).reshape(t.shape)
        if t.type == tfl.FLOAT16:
            a = a.astype(np.float32)
        self.consts[index] = a
        return a

    def init(self, base, array):
        name = self.fresh(base)
        self.inits.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def value(self, index):
        if index not in self.names:
            raise ValueError("tensor %s is used before it is made" % self.m.tensors[index].name)
        return self.names[index]

    def shape(self, index):
        return self.m.tensors[index].shape

    def activation(self, name, act, out_index):
        out = self.m.tensors[out_index].name
        if act == ACT_NONE:
            return name
        if act == ACT_RELU:
            self.nodes.append(helper.make_node("Relu", [name], [out]))
        elif act == ACT_RELU6:
            self.nodes.append(helper.make_node("Clip", [name], [out], min=0.0, max=6.0))
        else:
            raise ValueError("fused activation %d is not handled" % act)
        return out

    def same_pads(self, in_hw, k_hw, stride_hw, dil_hw):
        """TensorFlow's SAME padding: the extra pixel goes at the end."""
        begin, end = [], []
        for size, k, s, d in zip(in_hw, k_hw, stride_hw, dil_hw):
            out = math.ceil(size / s)
            total = max((out - 1) * s + (k - 1) * d + 1 - size, 0)
            begin.append(total // 2)
            end.append(total - total // 2)
        return begin, end

    def padded_input(self, x, same, in_shape, k_hw, stride_hw, dil_hw):
        """The input and the symmetric pads for a conv or pool: an asymmetric SAME padding
        becomes a Pad node of its own."""
        if not same:
            return x, [0, 0, 0, 0]
        begin, end = self.same_pads(in_shape[1:3], k_hw, stride_hw, dil_hw)
        if begin == end:
            return x, begin + end
        out = self.fresh("pad")
        self.nodes.append(helper.make_node(
            "Pad", [x], [out], mode="constant", value=0.0,
            pads=[0, 0, begin[0], begin[1], 0, 0, end[0], end[1]]))
        return out, [0, 0, 0, 0]

    def op(self, o):
        code = o.code
        out_index = o.outputs[0]
        out_name = self.m.tensors[out_index].name
        opt = o.options
        if code == tfl.DEQUANTIZE:
            self.consts[out_index] = self.const(o.inputs[0]).astype(np.float32)
            return
        if code in (tfl.CONV_2D, tfl.DEPTHWISE_CONV_2D):
            x = self.value(o.inputs[0])
            w = self.const(o.inputs[1])
            b = self.const(o.inputs[2]) if len(o.inputs) > 2 and o.inputs[2] >= 0 else None
            padding = opt.scalar(0, "b", 0)
            stride = [opt.scalar(2, "i", 1), opt.scalar(1, "i", 1)]
            if code == tfl.CONV_2D:
                act = opt.scalar(3, "b", 0)
                dil = [opt.scalar(5, "i", 1), opt.scalar(4, "i", 1)]
                kernel = w.transpose(0, 3, 1, 2)  # OHWI -> OIHW
                group = 1
            else:
                act = opt.scalar(4, "b", 0)
                dil = [opt.scalar(6, "i", 1), opt.scalar(5, "i", 1)]
                channels = self.shape(o.inputs[0])[3]
                kernel = w.transpose(3, 0, 1, 2)  # 1HW(C*M) -> (C*M)1HW
                group = channels
            k_hw = list(kernel.shape[2:4])
            x, pads = self.padded_input(x, padding == 0, self.shape(o.inputs[0]), k_hw, stride,
                                        dil)
            inputs = [x, self.init("w", kernel)]
            if b is not None:
                inputs.append(self.init("b", b.astype(np.float32)))
            conv_out = out_name if act == ACT_NONE else self.fresh("conv")
            self.nodes.append(helper.make_node(
                "Conv", inputs, [conv_out], kernel_shape=k_hw, strides=stride, pads=pads,
                dilations=dil, group=group))
            self.names[out_index] = self.activation(conv_out, act, out_index)
            return
        if code == tfl.PRELU:
            x = self.value(o.inputs[0])
            alpha = self.const(o.inputs[1]).reshape(-1)
            slope = self.init("alpha", alpha.reshape(-1, 1, 1).astype(np.float32))
            self.nodes.append(helper.make_node("PRelu", [x, slope], [out_name]))
            self.names[out_index] = out_name
            return
        if code == tfl.ADD:
            a, b = o.inputs
            act = opt.scalar(0, "b", 0) if opt else 0
            names = []
            for i in (a, b):
                if i in self.names:
                    names.append(self.names[i])
                else:
                    c = self.const(i)
                    names.append(self.init("c", c.reshape(-1, 1, 1) if c.ndim <= 3 else
                                           c.transpose(0, 3, 1, 2)))
            add_out = out_name if act == ACT_NONE else self.fresh("add")
            self.nodes.append(helper.make_node("Add", names, [add_out]))
            self.names[out_index] = self.activation(add_out, act, out_index)
            return
        if code == tfl.MAX_POOL_2D:
            x = self.value(o.inputs[0])
            padding = opt.scalar(0, "b", 0)
            stride = [opt.scalar(2, "i", 1), opt.scalar(1, "i", 1)]
            k_hw = [opt.scalar(4, "i", 1), opt.scalar(3, "i", 1)]
            act = opt.scalar(5, "b", 0)
            x, pads = self.padded_input(x, padding == 0, self.shape(o.inputs[0]), k_hw, stride,
                                        [1, 1])
            pool_out = out_name if act == ACT_NONE else self.fresh("pool")
            self.nodes.append(helper.make_node("MaxPool", [x], [pool_out], kernel_shape=k_hw,
                                               strides=stride, pads=pads))
            self.names[out_index] = self.activation(pool_out, act, out_index)
            return
        if code == tfl.PAD:
            x = self.value(o.inputs[0])
            p = self.const(o.inputs[1]).astype(np.int64).reshape(4, 2)  # NHWC, (before, after)
            order = [0, 3, 1, 2]  # NCHW from NHWC
            pads = [int(p[i, 0]) for i in order] + [int(p[i, 1]) for i in order]
            self.nodes.append(helper.make_node("Pad", [x], [out_name], mode="constant",
                                               value=0.0, pads=pads))
            self.names[out_index] = out_name
            return
        raise ValueError("operator %s is not handled" % tfl.OP_NAMES.get(code, code))

    def convert(self):
        if len(self.m.inputs) != 1 or len(self.m.outputs) != 2:
            raise ValueError("expected one input and two outputs")
        inp = self.m.inputs[0]
        n, h, w, c = self.shape(inp)
        self.names[inp] = "input"
        for o in self.m.operators:
            self.op(o)
        outputs = []
        for index, name, size in zip(self.m.outputs, ("landmarks", "presence"), (1404, 1)):
            total = int(np.prod(self.shape(index)))
            if total != size:
                raise ValueError("output %s has %d values, expected %d" % (name, total, size))
            self.nodes.append(helper.make_node("Flatten", [self.value(index)], [name], axis=1))
            outputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, size]))
        graph = helper.make_graph(
            self.nodes, "face_landmarks",
            [helper.make_tensor_value_info("input", TensorProto.FLOAT, [n, c, h, w])],
            outputs, self.inits)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="kiln")
        onnx.checker.check_model(model)
        return model


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        model = tfl.Model(f.read())
    onnx.save(Converter(model).convert(), argv[2])
    print("converted %s -> %s (%d operators)" % (argv[1], argv[2], len(model.operators)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
