"""Reads the parts of a TFLite model file that the converter needs.

A TFLite file is a FlatBuffer; this walks its tables directly (field numbers from the
published schema), so nothing but the standard library is needed.
"""
import struct

# Operator codes of the builtin operators the converter knows.
ADD = 0
CONV_2D = 3
DEPTHWISE_CONV_2D = 4
DEQUANTIZE = 6
MAX_POOL_2D = 17
RESHAPE = 22
PAD = 34
PRELU = 54

OP_NAMES = {ADD: "ADD", CONV_2D: "CONV_2D", DEPTHWISE_CONV_2D: "DEPTHWISE_CONV_2D",
            DEQUANTIZE: "DEQUANTIZE", MAX_POOL_2D: "MAX_POOL_2D", RESHAPE: "RESHAPE",
            PAD: "PAD", PRELU: "PRELU"}

# Tensor element types.
FLOAT32 = 0
FLOAT16 = 1
INT32 = 2


class Table:
    def __init__(self, buf, pos):
        self.buf = buf
        self.pos = pos
        vt = pos - struct.unpack_from("<i", buf, pos)[0]
        self.vt = vt
        self.vt_size = struct.unpack_from("<H", buf, vt)[0]

    def _field(self, i):
        o = 4 + 2 * i
        if o >= self.vt_size:
            return 0
        return struct.unpack_from("<H", self.buf, self.vt + o)[0]

    def has(self, i):
        return self._field(i) != 0

    def scalar(self, i, fmt, default=0):
        off = self._field(i)
        if not off:
            return default
        return struct.unpack_from("<" + fmt, self.buf, self.pos + off)[0]

    def _target(self, i):
        off = self._field(i)
        if not off:
            return None
        p = self.pos + off
        return p + struct.unpack_from("<I", self.buf, p)[0]

    def table(self, i):
        t = self._target(i)
        return Table(self.buf, t) if t is not None else None

    def vector_len(self, i):
        t = self._target(i)
        return 0 if t is None else struct.unpack_from("<I", self.buf, t)[0]

    def scalars(self, i, fmt):
        t = self._target(i)
        if t is None:
            return []
        n = struct.unpack_from("<I", self.buf, t)[0]
        size = struct.calcsize("<" + fmt)
        return list(struct.unpack_from("<%d%s" % (n, fmt), self.buf, t + 4)) if size else []

    def bytes(self, i):
        t = self._target(i)
        if t is None:
            return b""
        n = struct.unpack_from("<I", self.buf, t)[0]
        return self.buf[t + 4:t + 4 + n]

    def string(self, i):
        return self.bytes(i).decode("utf-8", "replace")

    def tables(self, i):
        t = self._target(i)
        if t is None:
            return []
        n = struct.unpack_from("<I", self.buf, t)[0]
        out = []
        for k in range(n):
            p = t + 4 + 4 * k
            out.append(Table(self.buf, p + struct.unpack_from("<I", self.buf, p)[0]))
        return out


class Tensor:
    def __init__(self, t):
        self.shape = t.scalars(0, "i")
        self.type = t.scalar(1, "b", FLOAT32)
        self.buffer = t.scalar(2, "I", 0)
        self.name = t.string(3)


class Operator:
    def __init__(self, t, codes):
        self.code = codes[t.scalar(0, "I", 0)]
        self.inputs = t.scalars(1, "i")
        self.outputs = t.scalars(2, "i")
        self.options = t.table(4)


class Model:
    def __init__(self, data):
        if len(data) < 8 or data[4:8] != b"TFL3":
            raise ValueError("not a TFLite model")
        root = Table(data, struct.unpack_from("<I", data, 0)[0])
        codes = []
        for c in root.tables(1):
            # The old one-byte code, or the wider one that replaced it.
            code = max(c.scalar(0, "b", 0), c.scalar(3, "i", 0))
            codes.append(code)
        sub = root.tables(2)
        if len(sub) != 1:
            raise ValueError("expected one subgraph, found %d" % len(sub))
        g = sub[0]
        self.tensors = [Tensor(t) for t in g.tables(0)]
        self.inputs = g.scalars(1, "i")
        self.outputs = g.scalars(2, "i")
        self.operators = [Operator(t, codes) for t in g.tables(3)]
        self.buffers = [b.bytes(0) for b in root.tables(4)]

    def data(self, tensor_index):
        return self.buffers[self.tensors[tensor_index].buffer]
