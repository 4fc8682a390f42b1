convert source.png -alpha off -depth 8 rgb:source.png.rgb
