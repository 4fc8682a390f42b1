convert copy.png -alpha off -depth 8 rgb:copy.png.rgb
