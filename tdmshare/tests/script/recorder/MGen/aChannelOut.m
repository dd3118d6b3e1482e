function varargout = aChannelOut(model, varargin)
  varargout = record('aChannelOut', model, varargin, nargout);
end
