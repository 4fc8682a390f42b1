# Writes the DXF drawings of the import's tests with ezdxf (Debian's python3-ezdxf).
import ezdxf


def entities(doc, msp):
    # What the import reads: a line, a circle and an arc.
    msp.add_line((0, 0), (1000, 500))
    msp.add_circle((500, 250), 100)
    msp.add_arc((250, 250), 50, 0, 90)
    # What it passes over: polylines, texts, and a block's entities (in BLOCKS, and its insertion).
    msp.add_lwpolyline([(10, 10), (20, 40), (30, 10)])
    msp.add_polyline2d([(40, 40), (60, 80), (80, 40)])
    msp.add_text("not an object", dxfattribs={"insert": (100, 100), "height": 10})
    msp.add_mtext("nor this")
    block = doc.blocks.new(name="PART")
    block.add_line((0, 0), (5, 5))
    block.add_circle((0, 0), 3)
    msp.add_blockref("PART", (300, 300))


# Extents set in the header.
doc = ezdxf.new("R2010")
msp = doc.modelspace()
entities(doc, msp)
msp.reset_extents((0, 0, 0), (1000, 500, 0))
doc.saveas("extents.dxf")

# ezdxf's own header values for a drawing whose extents were never computed: $EXTMIN 1e20, $EXTMAX -1e20.
doc = ezdxf.new("R2010")
msp = doc.modelspace()
msp.add_line((0, 0), (10, 0))
msp.add_arc((500, 500), 100, 0, 90)
doc.saveas("empty_extents.dxf")

# No extents in the header at all: ezdxf always writes them, so their pairs are taken out of what it wrote.
lines = open("empty_extents.dxf").read().split("\n")
kept = []
i = 0
while i < len(lines):
    if lines[i].strip() == "9" and lines[i + 1] in ("$EXTMIN", "$EXTMAX"):
        i += 8  # the name pair and the 10, 20, 30 pairs
        continue
    kept.append(lines[i])
    i += 1
open("no_extents.dxf", "w").write("\n".join(kept))
