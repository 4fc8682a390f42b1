convert source.png -alpha on -channel A -fx '(i+1)/9' +channel PNG32:copy.png
